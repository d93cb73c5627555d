#pragma once
// Where the game keeps the currencies that an offline bonus adds to.
#include <cstdint>

namespace Template::Scripts::Time {

class ISavableOfflineData {
public:
    virtual ~ISavableOfflineData() = default;
    virtual std::uint64_t Gold() const = 0;
    virtual void Gold(std::uint64_t value) = 0;
    virtual std::uint64_t Diamond() const = 0;
    virtual void Diamond(std::uint64_t value) = 0;
    virtual std::uint64_t Score() const = 0;
    virtual void Score(std::uint64_t value) = 0;
};

}  // namespace Template::Scripts::Time
