#pragma once
// Liveness of engine objects and the references that game code keeps to them.
//
// Every scene object and component has a slot and a generation. A reference
// remembers both, so a reference to something of an unloaded scene reads as
// dead instead of dangling. Using an empty or dead reference through -> or *
// throws MissingReferenceError; the frame loop catches it per hook.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

namespace Platform {

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    std::uint32_t Slot() const { return _slot; }
    std::uint32_t Generation() const { return _generation; }
    // True while the engine has not destroyed this object.
    bool IsAlive() const;

private:
    friend struct ObjectAccess;
    std::uint32_t _slot = 0;
    std::uint32_t _generation = 0;
};

namespace detail {
// The engine's table of each slot's generation, as every reference reads it:
// kept up to date by the engine whenever a slot is made or released.
struct LiveSlots {
    const std::uint32_t* generations = nullptr;
    std::size_t count = 0;
};
extern constinit LiveSlots g_liveSlots;
}  // namespace detail

// Whether the object that held (slot, generation) still exists. Inline: every
// reference's Get asks it, many times a frame.
inline bool IsAlive(std::uint32_t slot, std::uint32_t generation) {
    const detail::LiveSlots& live = detail::g_liveSlots;
    return slot != 0 && slot < live.count && live.generations[slot] == generation;
}

// "component 'LevelController' on object 'System'", for error lines.
std::string DescribeObject(const Object* object);

class MissingReferenceError : public std::exception {
public:
    // owner: the component or asset holding the field, when known.
    MissingReferenceError(std::string field, bool destroyed, const Object* owner = nullptr);
    const char* what() const noexcept override { return _what.c_str(); }
    const std::string& Field() const { return _field; }
    bool Destroyed() const { return _destroyed; }

private:
    std::string _field;
    bool _destroyed;
    std::string _what;
};

// A non-owning reference. For engine objects (scene objects, components) it is
// generation-checked; for plain objects (the signal bus, assets) it is a
// pointer that is checked for being empty on use.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }

    void Reset(T* target) {
        _target = target;
        if constexpr (std::is_base_of_v<Object, T>) {
            if (target) {
                _slot = target->Slot();
                _generation = target->Generation();
            }
        }
    }

    // The target, or nullptr when empty or dead. Never throws.
    T* Get() const {
        if (!_target) return nullptr;
        if constexpr (std::is_base_of_v<Object, T>) {
            if (!Platform::IsAlive(_slot, _generation)) return nullptr;
        }
        return _target;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsEmpty() const { return _target == nullptr; }

    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }

    // The authored or injected field this reference sits in, for error lines.
    void SetFieldName(const char* name, const Object* owner = nullptr) {
        _field = name;
        _owner = owner;
    }
    const char* FieldName() const { return _field; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

private:
    T* Checked() const {
        T* t = Get();
        if (!t) throw MissingReferenceError(_field ? _field : "", _target != nullptr, _owner);
        return t;
    }

    T* _target = nullptr;
    std::uint32_t _slot = 0;
    std::uint32_t _generation = 0;
    const char* _field = nullptr;
    const Object* _owner = nullptr;
};

}  // namespace Platform
