#pragma once
// The haptics package: impact pulses of three strengths.
namespace Platform {

enum class HapticStrength { Light, Medium, Heavy };

namespace Haptics {
void Impact(HapticStrength strength);
}

}  // namespace Platform
