#pragma once
// The injection sample's shared input: a plain component on the system
// object, so the container offers it to every In point of its type. It reads
// W, S, D and A every frame.
#include <optional>

#include "platform/registry.h"
#include "platform/scene.h"
#include "samples/InputData.h"

namespace Template::Scripts::Samples {

class InputSystem : public Platform::Component {
public:
    // Absent until this component's first frame: reading it earlier throws
    // the missing-reference error, like any unset reference.
    const Samples::InputData& InputData() const;

    void Start() override;
    void Update() override;

    static void Describe(Platform::ClassBuilder<InputSystem>&) {}

private:
    std::optional<Samples::InputData> _inputData;
};

}  // namespace Template::Scripts::Samples
