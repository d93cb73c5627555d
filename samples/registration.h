#pragma once
namespace Template {
// Registers the sample components and the money sample's button actions for
// content files.
void RegisterSampleKinds();
}  // namespace Template
