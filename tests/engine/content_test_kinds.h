#pragma once
// Small component and asset kinds for the content loader's tests: one field
// of every kind a content file can set.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/registration.h"
#include "platform/registry.h"
#include "platform/rendering.h"

namespace ContentTest {

// A one-byte enumeration, so a store of the wrong width would show.
enum class Mood : std::uint8_t { Calm = 0, Angry = 1, Sleepy = 5 };

}  // namespace ContentTest

template <>
struct Platform::EnumNames<ContentTest::Mood> {
    static constexpr std::pair<const char*, int> values[] = {{"Calm", 0}, {"Angry", 1}, {"Sleepy", 5}};
};

namespace ContentTest {

class Settings : public Platform::Asset {
public:
    std::int32_t level = 7;
    std::string label = "default";
    Platform::Color tint{0.1f, 0.2f, 0.3f, 0.4f};
    Platform::Ref<Settings> next;

    static void Describe(Platform::ClassBuilder<Settings>& c) {
        c.Field<&Settings::level>("level");
        c.Field<&Settings::label>("label");
        c.Field<&Settings::tint>("tint");
        c.Field<&Settings::next>("next");
    }
};

class Probe : public Platform::Component {
public:
    bool flag = false;
    std::int32_t count = 3;
    float speed = 1.5f;
    std::string label = "probe";
    Platform::Vector2 offset{0.5f, 0.5f};
    Platform::Vector3 target{1, 1, 1};
    Platform::Color tint{0.9f, 0.8f, 0.7f, 0.6f};
    Mood mood = Mood::Calm;
    std::uint8_t canary = 0xA5;  // not authored; sits right behind mood
    std::vector<std::int32_t> numbers{9};
    Platform::Ref<Platform::ParticleSystem> particles;
    std::vector<Platform::Ref<Platform::ParticleSystem>> allParticles;
    Platform::Ref<Platform::GameObject> follow;
    Platform::Ref<Settings> settings;

    static inline int awakes = 0;
    void Awake() override { ++awakes; }
    // How many exist now, were ever made, and existed at once at most.
    static inline int alive = 0, made = 0, mostAlive = 0;
    Probe() {
        ++made;
        mostAlive = std::max(mostAlive, ++alive);
    }
    ~Probe() override { --alive; }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    static void Describe(Platform::ClassBuilder<Probe>& c) {
        c.Field<&Probe::flag>("flag");
        c.Field<&Probe::count>("count");
        c.Field<&Probe::speed>("speed");
        c.Field<&Probe::label>("label");
        c.Field<&Probe::offset>("offset");
        c.Field<&Probe::target>("target");
        c.Field<&Probe::tint>("tint");
        c.Field<&Probe::mood>("mood");
        c.Field<&Probe::numbers>("numbers");
        c.Field<&Probe::particles>("particles");
        c.Field<&Probe::allParticles>("allParticles");
        c.Field<&Probe::follow>("follow");
        c.Field<&Probe::settings>("settings");
    }
};

inline void RegisterKinds() {
    Engine::RegisterEngineKinds();
    Platform::Register<Platform::ParticleSystem>("ParticleSystem");
    Platform::Register<Probe>("ContentProbe");
    Platform::Register<Settings>("ContentSettings");
}

}  // namespace ContentTest
