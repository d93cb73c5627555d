#pragma once
// Save files on the device's file system.
#include "persistence/file/file_interface.h"

namespace Template::Scripts::Savable {

class DiskReadFileInterface final : public IFileInterface {
public:
    // Writes a temporary file beside the target, flushes it to the disk and renames it over
    // the target, so the file always holds either its old or its new complete content, even
    // when the process dies or the disk fills up halfway.
    bool WriteBytes(const std::string& filePath, std::span<const std::uint8_t> bytes) override;
    // Empty when the file does not exist; a file that exists but cannot be read also gives
    // empty content, with a warning naming it.
    std::vector<std::uint8_t> ReadBytes(const std::string& filePath) override;

    // The temporary file that WriteBytes uses for filePath.
    static std::string TemporaryPath(const std::string& filePath);
};

}  // namespace Template::Scripts::Savable
