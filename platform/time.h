#pragma once
// Game time. Frame time is the unscaled frame time times the global time scale.
namespace Platform {

enum class ShadowQuality { Disable, HardOnly, All };

namespace Time {
float DeltaTime();          // scaled seconds of this frame
float UnscaledDeltaTime();  // real seconds of this frame
float FixedDeltaTime();     // physics step, 0.02 s
double TimeSinceStart();    // scaled seconds since the program started
double UnscaledTime();      // real seconds since the program started
long FrameCount();
float TimeScale();
void SetTimeScale(float scale);
// Held, game time stands still as when the player leaves the page: frame
// time is 0 (no move, no drain, no wait elapses, no tween or particle
// advances) whatever the time scale, which keeps its value, so a phase
// change meanwhile still counts once the hold ends. Loading a scene ends it.
bool Held();
void SetHeld(bool held);
int TargetFrameRate();
void SetTargetFrameRate(int framesPerSecond);
ShadowQuality Shadows();
void SetShadows(ShadowQuality quality);
}  // namespace Time

}  // namespace Platform
