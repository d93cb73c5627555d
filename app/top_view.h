#pragma once
// The runner's --top-view: before the last frame is drawn for --screenshot,
// the scene's camera is put high above the track looking straight down, so
// the picture shows the whole level as a plan (the level previews of
// docs/levels.md). On a landscape screen the track runs left to right, on a
// portrait one bottom to top; the user interface is hidden and bent
// materials are drawn flat.
//
// "The track" is what the scene's collision volumes cover (teeth, hazards,
// pickups, the tube and the finish line). A narrow field of view from far
// away keeps the picture close to a true plan.
namespace TopView {
// False when the scene has no active camera or nothing to frame.
bool Apply(int screenWidth, int screenHeight);
}  // namespace TopView
