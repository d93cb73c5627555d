#pragma once
namespace Project {
// Registers the gameplay layer's component and asset kinds for content files.
void RegisterGameplayKinds();
}  // namespace Project
