#pragma once
// Reads one value of type T from the loaded save file.

namespace Template::Scripts::Savable {

template <typename T>
class IByteReader {
public:
    virtual ~IByteReader() = default;
    // The next value, or the zero of T (consuming nothing) when it cannot be read.
    virtual T Read() = 0;
    virtual bool IsAbleToRead() = 0;
};

}  // namespace Template::Scripts::Savable
