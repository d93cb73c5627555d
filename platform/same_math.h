#pragma once
// Elementary functions that give the same bits on every host.
//
// The C libraries' sin, cos, exp, asin, atan2 and hypot are not the same
// code everywhere (glibc on the desktop, musl in the browser's WebAssembly)
// and may differ in the last bit, which a recorded run then follows into
// another play. These are written out with only the operations IEEE 754
// defines exactly (+, -, *, /, sqrt, rounding to an integer), in double
// precision and rounded to float once at the end: within a float's last
// bit of the true value, and the same result from every compiler that does
// not fuse or reorder them (the build turns contraction off:
// -ffp-contract=off; no fast-math).
//
// Game state is computed with these; what only decorates (sound synthesis,
// the renderer's own maths, the bot's planning) may use the C library.
#include <cmath>

#include "platform/math.h"

namespace Platform::Math {

namespace detail {

// pi/2 in two parts: the first has its low bits clear, so k * first is
// exact for the |k| a float angle reaches.
inline constexpr double kHalfPiHigh = 1.5707963267341256e+00;
inline constexpr double kHalfPiLow = 6.0771005065061922e-11;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kPi = 3.141592653589793;

// sin and cos of r in [-pi/4, pi/4], Taylor series to well below a double's
// last bit.
inline double SinKernel(double r) {
    double r2 = r * r;
    double p = 1.0 / 6227020800.0;  // 1/13!
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    return r + r * r2 * p;
}

inline double CosKernel(double r) {
    double r2 = r * r;
    double p = 1.0 / 87178291200.0;  // 1/14!
    p = p * r2 - 1.0 / 479001600.0;
    p = p * r2 + 1.0 / 3628800.0;
    p = p * r2 - 1.0 / 40320.0;
    p = p * r2 + 1.0 / 720.0;
    p = p * r2 - 1.0 / 24.0;
    p = p * r2 + 0.5;
    return 1.0 - r2 * p;
}

// sin (cosine = false) or cos of x.
inline double SinCos(double x, bool cosine) {
    if (!std::isfinite(x)) return x - x;  // NaN
    if (x == 0) return cosine ? 1.0 : x;  // keeps the sign of -0
    double k = std::nearbyint(x / kHalfPi);
    double r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    // The quadrant, from k's low bits; k is a whole number of any size.
    long long q = static_cast<long long>(std::fmod(k, 4.0)) + (cosine ? 1 : 0);
    q = ((q % 4) + 4) % 4;
    switch (q) {
        case 0: return SinKernel(r);
        case 1: return CosKernel(r);
        case 2: return -SinKernel(r);
        default: return -CosKernel(r);
    }
}

// atan of t in [-1, 1]: the argument halved twice (atan t = 2 atan(t / (1 +
// sqrt(1 + t^2)))), to |t| <= tan(pi/16), then its series.
inline double AtanUnit(double t) {
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    double t2 = t * t;
    double p = 0;
    for (int n = 27; n >= 3; n -= 2) p = p * t2 + ((n / 2) % 2 ? -1.0 : 1.0) / n;
    return 4.0 * (t + t * t2 * p);
}

inline double Atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (y == 0 && x == 0) return std::signbit(x) ? std::copysign(kPi, y) : std::copysign(0.0, y);
    if (std::isinf(x) || std::isinf(y)) {
        double ax = std::isinf(x) ? (x > 0 ? 0.0 : kPi) : kHalfPi;
        if (std::isinf(x) && std::isinf(y)) ax = x > 0 ? kPi / 4 : 3 * kPi / 4;
        return std::copysign(ax, y);
    }
    double ay = std::fabs(y), axx = std::fabs(x);
    double a = ay <= axx ? AtanUnit(ay / axx) : kHalfPi - AtanUnit(axx / ay);
    if (x < 0) a = kPi - a;
    return std::copysign(a, y);
}

inline double Exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.0) return HUGE_VAL;
    if (x < -745.0) return 0.0;
    constexpr double kLn2High = 6.93147180369123816490e-01, kLn2Low = 1.90821492927058770002e-10;
    double k = std::nearbyint(x / 0.6931471805599453);
    double r = (x - k * kLn2High) - k * kLn2Low;
    // |r| <= ln2 / 2: the series to 1/17!.
    double p = 1.0;
    for (int n = 17; n >= 1; --n) p = 1.0 + p * r / n;
    return std::ldexp(p, static_cast<int>(k));
}

}  // namespace detail

inline float Sin(float x) { return static_cast<float>(detail::SinCos(x, false)); }
inline float Cos(float x) { return static_cast<float>(detail::SinCos(x, true)); }
inline float Exp(float x) { return static_cast<float>(detail::Exp(x)); }
inline float Atan2(float y, float x) { return static_cast<float>(detail::Atan2(y, x)); }
inline float Asin(float x) {
    double d = x;
    if (!(d >= -1.0 && d <= 1.0)) return std::nanf("");
    return static_cast<float>(detail::Atan2(d, std::sqrt((1.0 - d) * (1.0 + d))));
}
inline float Hypot(float a, float b) {
    double x = a, y = b;
    return static_cast<float>(std::sqrt(x * x + y * y));
}

// The rotation by angle radians about a unit axis (glm::angleAxis, with the
// sine and cosine above).
inline Quaternion AngleAxis(float angle, Vector3 axis) {
    double half = static_cast<double>(angle) * 0.5;
    auto s = static_cast<float>(detail::SinCos(half, false));
    auto c = static_cast<float>(detail::SinCos(half, true));
    return Quaternion(c, axis.x * s, axis.y * s, axis.z * s);
}

}  // namespace Platform::Math
