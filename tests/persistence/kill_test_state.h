#pragma once
// The states that the kill test's child process writes over and over: state k has a
// distinct content and a size that moves across several buffer capacities.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "persistence/file/save_file_format.h"

namespace PersistenceTests {

inline std::vector<std::uint8_t> KillTestState(std::uint32_t k) {
    using namespace Template::Scripts::Savable;
    DataSource record;
    record.CountUInts = 1;
    record.UIntIds = std::make_shared<std::vector<std::uint16_t>>(1, 1);
    record.UInts = std::make_shared<std::vector<std::uint32_t>>(1, k);
    const std::uint16_t longs = static_cast<std::uint16_t>(k % 97);
    record.CountLong = longs;
    record.LongIds = std::make_shared<std::vector<std::uint16_t>>();
    record.Longs = std::make_shared<std::vector<std::int64_t>>();
    for (std::uint16_t i = 0; i < longs; ++i) {
        record.LongIds->push_back(i);
        record.Longs->push_back(static_cast<std::int64_t>(k) * 1000 + i);
    }
    record.CountString = 1;
    record.StringIds = std::make_shared<std::vector<std::uint16_t>>(1, 2);
    record.Strings =
        std::make_shared<std::vector<std::string>>(1, std::string((k * 997u) % 6000u, static_cast<char>('a' + k % 26)));
    std::vector<std::uint8_t> bytes;
    SaveFileFormat::Encode(record, bytes);
    return bytes;
}

}  // namespace PersistenceTests
