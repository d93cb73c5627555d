#pragma once
// Told how long the app was away (in the background, closed or stalled).

namespace Template::Scripts::Time {

class IMissingHandler {
public:
    virtual ~IMissingHandler() = default;
    virtual void OnMissing(double secondMissing) = 0;
};

}  // namespace Template::Scripts::Time
