#pragma once
// What the background writer reads from a store.
#include <cstdint>
#include <functional>
#include <vector>

#include "persistence/store/data_source.h"

namespace Template::Scripts::Savable {

class ISavableContainer {
public:
    virtual ~ISavableContainer() = default;

    // The change counter; safe to read from any thread.
    virtual std::uint64_t SavedTimes() const = 0;
    // A copy of the record (counts and array references). Owning thread only.
    virtual Savable::DataSource DataSource() const = 0;
    // Calls reader with the change counter and the record of one consistent moment, also
    // from another thread. The reader must not keep the record's arrays beyond the call.
    virtual void ReadRecord(
        const std::function<void(std::uint64_t savedTimes, const Savable::DataSource&)>& reader) const = 0;
    // The save file's bytes for the record of one moment and the change counter they
    // match, for the background writer; false when the record cannot be encoded. By
    // default the record of ReadRecord, encoded.
    virtual bool EncodeRecord(std::uint64_t& savedTimes, std::vector<std::uint8_t>& bytes) const;
};

}  // namespace Template::Scripts::Savable
