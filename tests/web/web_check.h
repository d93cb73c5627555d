#pragma once
// The check of the small tests that run under node (tests/web/*_test.cpp,
// built with emscripten, no test framework there): a failed expectation is
// printed and counted, and the count decides the exit status.
#include <cstdio>
#include <string>

namespace WebCheck {

inline int failures = 0;

inline void Expect(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::printf("FAIL %s\n", what.c_str());
    }
}

// Prints "NAME: all cases passed" or "NAME: N failed"; the exit status.
inline int Finish(const char* name) {
    if (failures)
        std::printf("%s: %d failed\n", name, failures);
    else
        std::printf("%s: all cases passed\n", name);
    return failures ? 1 : 0;
}

}  // namespace WebCheck
