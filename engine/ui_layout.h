#pragma once
// The layout steps of the user-interface model (engine/ui_layout.cpp), for
// code that lays out a whole canvas top down instead of one rectangle at a
// time up its parents (the render list).
#include "platform/rendering.h"
#include "platform/ui.h"

namespace Engine {

// A canvas's own rectangle in canvas units (the screen's safe area) and its
// pixels per canvas unit.
struct CanvasSpace {
    Platform::ScreenRect rect;
    float scale;
};
CanvasSpace SpaceOf(const Platform::Canvas& canvas);

// An element's rectangle within its parent's, both in canvas units.
Platform::ScreenRect LayOut(const Platform::ScreenRect& parent, const Platform::RectTransform& rect);

}  // namespace Engine
