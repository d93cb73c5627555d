# Settings of the browser build, included by the root CMakeLists.txt when the
# compiler is emscripten's. Runs before any target is made, so everything it
# sets reaches every library of the game.

# The game, its libraries and the web page only: the test and benchmark
# frameworks, fuzzing and the GLFW window are host-only. (Plain variables
# win over the options of the same name.)
set(TP_BUILD_TESTS OFF)
set(TP_BUILD_BENCH OFF)
set(TP_BUILD_FUZZ OFF)
set(TP_BUILD_GL OFF)

# The page is built for size: -Oz with link-time optimisation cuts the
# gzipped WebAssembly by a quarter (317 to 244 KB) and loads the content
# faster; a frame of the game's own work takes some 62 us instead of 35 us
# at -O3 (web_frame_bench, README), a few thousandths of a frame's time.
# TP_WEB_OPT=-O3 for the other choice.
set(TP_WEB_OPT "-Oz" CACHE STRING "Optimisation of the browser build in Release (-O3, -Os, -Oz)")
set(CMAKE_CXX_FLAGS_RELEASE "${TP_WEB_OPT} -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "${TP_WEB_OPT} -DNDEBUG")
add_compile_options($<$<CONFIG:Release>:-flto>)
add_link_options($<$<CONFIG:Release>:-flto> $<$<CONFIG:Release>:${TP_WEB_OPT}>)
# binaryen's optimiser once more after emscripten's own run of it, its
# passes repeated until they change nothing more: what the first run leaves
# (functions merged, code folded) it takes further: 1.1 KB of the
# WebAssembly gzipped, and some 0.8 KB more for the repeats.
add_link_options($<$<CONFIG:Release>:-sBINARYEN_EXTRA_PASSES=${TP_WEB_OPT},--converge>)

# The engine reports a missing reference by throwing, and the frame loop
# catches it per hook; emscripten turns exceptions off unless asked. The
# WebAssembly's own exceptions (every browser of the last few years has them)
# rather than emscripten's JavaScript ones: no call goes out through an
# invoke_ wrapper, and the wasm is 15 KB gzipped smaller (246 to 231 KB).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# glm, stb, nlohmann-json and tweeny are header-only Debian packages under
# /usr/include, which em++ must not search as a whole (glibc's headers would
# shadow its own libc): a folder of links to just those four.
set(TP_WEB_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TP_WEB_HOST_HEADERS})
foreach(lib glm stb nlohmann tweeny)
  if(NOT IS_DIRECTORY /usr/include/${lib})
    message(FATAL_ERROR "the browser build needs /usr/include/${lib} "
                        "(libglm-dev libstb-dev nlohmann-json3-dev libtweeny-dev)")
  endif()
  if(NOT EXISTS ${TP_WEB_HOST_HEADERS}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${TP_WEB_HOST_HEADERS}/${lib} SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM ${TP_WEB_HOST_HEADERS})
# What emscripten 3.1.6's C++ library (libc++ 13) lacks of C++20: compat/
# completes <coroutine>, <charconv> and <bit>. Its compiler finds the
# coroutine types through the experimental names that compat/coroutine
# builds on, and says so on every coroutine: the warning is about a later
# compiler.
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# find_package(nlohmann_json) only searches emscripten's own sysroot here;
# backends/web/cmake/Findnlohmann_json.cmake provides the target from the
# folder above instead.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/cmake)
