#pragma once
// Rounding to the nearest int32 with halves going to the even neighbour.
#include <cmath>
#include <cstdint>
#include <limits>

namespace Template::Scripts::Time {

// Values beyond the int32 range are limited to it; NaN gives 0. Independent of the
// floating-point rounding mode.
inline std::int32_t RoundToInt32HalfEven(double value) {
    if (std::isnan(value)) return 0;
    constexpr double max = std::numeric_limits<std::int32_t>::max();
    constexpr double min = std::numeric_limits<std::int32_t>::min();
    if (value >= max) return std::numeric_limits<std::int32_t>::max();
    if (value <= min) return std::numeric_limits<std::int32_t>::min();
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
    return static_cast<std::int32_t>(rounded);
}

}  // namespace Template::Scripts::Time
