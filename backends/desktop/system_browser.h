#pragma once
// The desktop's address opener: hands an address to the system browser
// through xdg-open, started with posix_spawn and the address as its one
// argument, never through a shell. Addresses reach it already checked
// (Engine::IsOpenableUrl: http or https, a host, no blanks or controls).
#include <functional>
#include <string>
#include <string_view>

namespace Desktop {

// Opens url with xdg-open; a host with a window lends it to the session as
// its address opener (Engine::HostServices). False, with an error line, when xdg-open cannot be
// started (not installed, say); the game then knows nothing opened.
bool OpenInSystemBrowser(std::string_view url);

// Starts `program url` (program looked up on PATH) without waiting for it.
// Its exit is awaited on a thread of its own: a failure (not found, a
// non-zero exit) is logged, naming the address, and done, when given, gets
// the exit status (-1 when it did not exit normally) once it is known.
bool StartOpener(const std::string& program, std::string_view url, std::function<void(int status)> done = {});

}  // namespace Desktop
