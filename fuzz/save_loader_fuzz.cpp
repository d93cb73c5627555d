// Feeds arbitrary bytes to the save file loader, and what it loaded back through the
// encoder, which must accept it and reproduce it on a second load.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/log.h"
#include "persistence/file/save_file_format.h"
#include "persistence/store/savable_api_utils.h"

namespace {

using namespace Template::Scripts::Savable;

template <typename T>
bool Same(std::uint16_t count, const SharedArray<std::uint16_t>& ids, const SharedArray<T>& values,
          std::uint16_t otherCount, const SharedArray<std::uint16_t>& otherIds, const SharedArray<T>& otherValues) {
    if (!ids || !values || ids->size() != count || values->size() != count) return false;
    if (count != otherCount || *ids != *otherIds) return false;
    // Compare bit patterns so NaN values count as equal to themselves.
    const auto* a = reinterpret_cast<const unsigned char*>(values->data());
    const auto* b = reinterpret_cast<const unsigned char*>(otherValues->data());
    if constexpr (std::is_arithmetic_v<T>)
        return std::equal(a, a + count * sizeof(T), b);
    else
        return *values == *otherValues;
}

bool SameRecord(const DataSource& x, const DataSource& y) {
    return Same(x.CountInts, x.IntIds, x.Ints, y.CountInts, y.IntIds, y.Ints) &&
           Same(x.CountUInts, x.UIntIds, x.UInts, y.CountUInts, y.UIntIds, y.UInts) &&
           Same(x.CountLong, x.LongIds, x.Longs, y.CountLong, y.LongIds, y.Longs) &&
           Same(x.CountULong, x.ULongIds, x.ULongs, y.CountULong, y.ULongIds, y.ULongs) &&
           Same(x.CountFloat, x.FloatIds, x.Floats, y.CountFloat, y.FloatIds, y.Floats) &&
           Same(x.CountDouble, x.DoubleIds, x.Doubles, y.CountDouble, y.DoubleIds, y.Doubles) &&
           Same(x.CountString, x.StringIds, x.Strings, y.CountString, y.StringIds, y.Strings);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The loader's warnings would only slow the run down.
    Engine::SetLogSink([](Platform::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DataSource loaded;
    SaveFileFormat::Decode(std::span<const std::uint8_t>(data, size), loaded);

    // Whatever loads must be writable, and write what was loaded. A few bytes can promise
    // 65535 entries per section; those records are only loaded, to keep the runs fast.
    const std::size_t sections = SaveFileFormat::SectionsSize(loaded);
    if (sections == 0) std::abort();
    if (sections <= 64 * 1024) {
        std::vector<std::uint8_t> bytes;
        if (!SaveFileFormat::Encode(loaded, bytes)) std::abort();
        DataSource reloaded;
        const auto report = SaveFileFormat::Decode(bytes, reloaded);
        if (report.EndedEarly || !SameRecord(loaded, reloaded)) std::abort();
    }

    // The section routines must cope with whatever a file holds, repeated ids included.
    SavableAPIUtils::Update(loaded.CountInts, loaded.IntIds, loaded.Ints, std::uint16_t{0}, 1);
    SavableAPIUtils::Delete(loaded.StringIds, loaded.Strings, loaded.CountString, std::uint16_t{0});
    SavableAPIUtils::GetValue(loaded.CountDouble, loaded.DoubleIds, loaded.Doubles, std::uint16_t{1}, 2.0);
    return 0;
}
