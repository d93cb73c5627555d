#pragma once
// The renderer's GL entry points in the browser, by name.

namespace WebBackend {

// The address of the WebGL2 function the renderer's table names ("glClear"),
// or null. The table is the renderer's own list, linked directly: asking
// emscripten by name at run time (emscripten_webgl_get_proc_address) would
// put every GL function it knows into the page's script and WebAssembly.
void* GlFunction(const char* name);

}  // namespace WebBackend
