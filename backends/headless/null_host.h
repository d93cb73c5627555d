#pragma once
// The null host: a Session (engine/host.h) with nothing at all behind it. No
// window, no device, no clock of its own: whoever drives it calls
// Session::Advance, one fixed step at a time, as fast as the machine goes, so
// that a run with a seed and an input script is the same run every time. The
// preferences stay in memory unless a host derived from it says where they go.
// The command-line runner without a window, the tests and the benchmarks run
// on it; CI runs nothing else.
#include "engine/host.h"

namespace Headless {

class NullHost : public Engine::Host {};

}  // namespace Headless
