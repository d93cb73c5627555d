#pragma once
namespace Template {
// Registers the services layer's component and asset kinds for content files,
// and the attribution SDK's own component, which the boot scene adds.
void RegisterServicesKinds();
}  // namespace Template
