#pragma once
// The engine side of the immediate-mode labels (platform/gui.h): the labels
// of the current frame, for the renderer and for tests. The headless backend
// draws nothing and just keeps them.
#include <span>
#include <string>

#include "platform/gui.h"

namespace Engine::Gui {

struct DrawnLabel {
    Platform::ScreenRect rect;
    std::string text;
    Platform::Gui::LabelStyle style;
};

// The labels drawn during the current frame of the current world, in call
// order; empty once a new frame has begun and nothing was drawn in it yet.
std::span<const DrawnLabel> Labels();

// Forgets every label (a test that starts a fresh world).
void Clear();

}  // namespace Engine::Gui
