#pragma once
namespace _Project {
// Registers the gameplay layer's component and asset kinds for content files.
void RegisterGameplayKinds();
}  // namespace _Project
