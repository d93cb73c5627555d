#include "engine/drawing_scale.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Two decimals, without the weight of a float formatter in the page.
std::string Shown(float r) {
    long hundredths = std::lround(static_cast<double>(r) * 100);
    std::string cents = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

}  // namespace

void DrawingScale::SetDevice(double ratio) {
    float device = std::isfinite(ratio) && ratio > 0 ? static_cast<float>(ratio) : 1.0f;
    _device = std::clamp(device, kLeastRatio, kMostRatio);
    _ratio = _device;
    _frames = _misses = _quiet = 0;
    _wait = kQuietWindows;
    _raised = false;
    _reason.clear();
}

bool DrawingScale::Frame(double seconds) {
    if (!(seconds >= 0) || seconds > kGapSeconds) return false;
    ++_frames;
    if (seconds > kMissSeconds) ++_misses;
    if (_frames < kWindow) return false;
    int misses = _misses;
    _frames = _misses = 0;

    if (misses >= kMostMisses && _ratio > kLeastRatio) {
        float was = _ratio;
        _ratio = std::max(kLeastRatio, _ratio * kStep);
        // A raise the very next window undoes: wait longer before the next.
        if (_raised) _wait = std::min(kLongestWait, _wait * 2);
        _raised = false;
        _quiet = 0;
        _reason = std::to_string(misses) + " of " + std::to_string(kWindow) + " frames came later than " +
                  std::to_string(static_cast<int>(kMissSeconds * 1000)) + " ms at " + Shown(was) +
                  " pixels a CSS pixel: drawing at " + Shown(_ratio) + " (the device has " + Shown(_device) + ")";
        return true;
    }
    // A window after a raise that did not undo it: the raise held.
    _raised = false;
    if (misses > 0) {
        _quiet = 0;
        return false;
    }
    if (++_quiet < _wait || _ratio >= _device) return false;
    float was = _ratio;
    _ratio = std::min(_device, _ratio / kStep);
    // Within a hair of the device's ratio is the device's ratio.
    if (_device - _ratio < 0.01f) _ratio = _device;
    _quiet = 0;
    _raised = true;
    _reason = std::to_string(_wait) + " windows of " + std::to_string(kWindow) + " frames in time at " + Shown(was) +
              " pixels a CSS pixel: drawing at " + Shown(_ratio) + " (the device has " + Shown(_device) + ")";
    return true;
}

}  // namespace Engine
