#pragma once
// Byte storage behind a store's save file, replaceable for tests or other platforms.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Template::Scripts::Savable {

class IFileInterface {
public:
    virtual ~IFileInterface() = default;
    // Stores bytes as the complete content of the file. Returns false when it could not;
    // an implementation should then leave the previous content in place.
    virtual bool WriteBytes(const std::string& filePath, std::span<const std::uint8_t> bytes) = 0;
    // The complete content of the file; empty when there is none.
    virtual std::vector<std::uint8_t> ReadBytes(const std::string& filePath) = 0;
};

}  // namespace Template::Scripts::Savable
