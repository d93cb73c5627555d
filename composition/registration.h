#pragma once
namespace Template {
// Registers the composition layer's component kinds for content files.
void RegisterCompositionKinds();
}  // namespace Template
