#pragma once
// How many drawing-buffer pixels a page gives each CSS pixel: the device's
// own ratio (at most kMostRatio) while the frames keep their time, lower when
// too many of them miss it, raised again once there is room. A fast phone is
// drawn sharp, a slow one stays smooth.
//
// Measured over windows of kWindow displayed frames: a frame misses when it
// comes more than kMissSeconds after the one before (a 60 Hz display has
// dropped a refresh). A window with kMostMisses or more lowers the ratio by
// kStep (never below kLeastRatio); after kQuietWindows windows in a row
// without a miss it is raised by kStep again (never above the device's). A
// raise that the next window undoes was too much: the wait before the next
// try doubles (up to kLongestWait windows). A gap longer than kGapSeconds is
// not a frame but a page that was hidden, and is not counted; a slow frame,
// however slow, is.
#include <string>

namespace Engine {

class DrawingScale {
public:
    static constexpr float kMostRatio = 3.0f;
    static constexpr float kLeastRatio = 1.0f;
    static constexpr int kWindow = 30;
    static constexpr double kMissSeconds = 0.025;
    static constexpr int kMostMisses = 5;
    static constexpr float kStep = 0.8f;
    static constexpr int kQuietWindows = 4;
    static constexpr int kLongestWait = 64;
    static constexpr double kGapSeconds = 5.0;

    // The device's pixels per CSS pixel; starts there (at most kMostRatio)
    // and forgets what was measured.
    void SetDevice(double ratio);
    // A displayed frame, `seconds` after the one before. True when the ratio
    // changed (Ratio and Reason say to what and why).
    bool Frame(double seconds);

    float Ratio() const { return _ratio; }
    float Device() const { return _device; }
    // Why the ratio is what it is, once it has changed ("" before).
    const std::string& Reason() const { return _reason; }

private:
    float _device = 1, _ratio = 1;
    int _frames = 0, _misses = 0, _quiet = 0;
    int _wait = kQuietWindows;
    bool _raised = false;  // the last change was a raise
    std::string _reason;
};

}  // namespace Engine
