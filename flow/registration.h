#pragma once
namespace Template {
// Registers the flow layer's component and asset kinds for content files.
void RegisterFlowKinds();
}  // namespace Template
