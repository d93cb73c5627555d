#include "services/SerializableUtils.h"

#include <charconv>
#include <initializer_list>

namespace Template::Scripts::Utils {
namespace {

// Each component in its shortest text that reads back as the same float,
// with "." as the decimal point.
std::string Bracketed(std::initializer_list<float> components) {
    std::string text = "[";
    bool first = true;
    for (float c : components) {
        if (!first) text += ", ";
        first = false;
        char buffer[32];
        text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, c).ptr);
    }
    text += ']';
    return text;
}

}  // namespace

std::string SerializableUtils::SerializableVector3::ToString() const { return Bracketed({x, y, z}); }

std::string SerializableUtils::SerializableQuaternion::ToString() const { return Bracketed({x, y, z, w}); }

}  // namespace Template::Scripts::Utils
