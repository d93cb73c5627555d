#pragma once
// A level built in code for the gameplay tests: the system object with the
// container, the wait system and the level controller, plus helpers to add
// the tube, teeth, pickups and the finish line, to touch volumes through the
// real contact step, and to record signals with the frame they arrived in.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/registration.h"
#include "composition/MonoDI.h"
#include "composition/WaitSystem.h"
#include "engine/haptics.h"
#include "engine/preferences.h"
#include "engine/registration.h"
#include "engine/state.h"
#include "engine/world.h"
#include "gameplay/LevelController.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/Teeth.h"
#include "gameplay/TeethCheck.h"
#include "platform/mesh_deformation.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "tests/support/Authored.h"
#include "tests/support/TestScene.h"

namespace GameplayTest {

using Level = Project::Scripts::Level::LevelController;
using LevelSystem = Project::Scripts::Level::LevelSystem;
using FinishSignal = Level::FinishSignal;
using OnStartLevel = Level::OnStartLevel;
using Project::Scripts::Teeth::HealthLevel;
using Project::Scripts::ToothPaste::PasteAnimation;
using TestSupport::Attach;
using TestSupport::Authored;
using TestSupport::Object;

inline void RegisterKinds() {
    Engine::RegisterEngineKinds();
    RegisterAllKinds();
}

// Pulses played since the test began (the fixture resets the record).
inline int HapticPulses(Platform::HapticStrength strength) { return Engine::HapticLog::Count(strength); }

// A trigger box on an object.
inline Platform::BoxCollider& Volume(Platform::GameObject& o, Platform::Vector3 size = {1, 1, 1}) {
    auto& box = Attach<Platform::BoxCollider>(o);
    box.isTrigger = true;
    box.size = size;
    return box;
}

// The tube object as levels build it: body, animator, paste behaviour, volume
// and the two particle systems it names.
struct Tube {
    Platform::GameObject* object = nullptr;
    PasteAnimation* paste = nullptr;
    Platform::BulgeModifier* body = nullptr;
    Platform::Animator* animator = nullptr;
    Platform::ParticleSystem* pasteParticle = nullptr;
    Platform::ParticleSystem* toothCleaned = nullptr;

    float Bulge() const { return body->amount.z; }
    float Squeeze() const { return animator->GetFloat(PasteAnimation::ExtensionParameter); }
};

// Teeth configurations owned by the test, as content would load them.
struct Configs {
    std::vector<std::unique_ptr<Platform::Material>> materials;
    std::vector<std::unique_ptr<Project::Scripts::Teeth::Teeth>> teeth;
    std::vector<std::unique_ptr<Project::Scripts::Teeth::TeethValList>> lists;

    Project::Scripts::Teeth::Teeth& Make(HealthLevel grade) {
        materials.push_back(std::make_unique<Platform::Material>());
        teeth.push_back(std::make_unique<Project::Scripts::Teeth::Teeth>());
        teeth.back()->teethType = grade;
        teeth.back()->teethVariables.teethColor.Reset(materials.back().get());
        return *teeth.back();
    }
    Project::Scripts::Teeth::TeethValList& List(std::initializer_list<Project::Scripts::Teeth::Teeth*> entries) {
        lists.push_back(std::make_unique<Project::Scripts::Teeth::TeethValList>());
        for (auto* e : entries) lists.back()->teeths.emplace_back(e);
        return *lists.back();
    }
};

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterKinds();
        // Nothing stored: haptics are on, as on a fresh install.
        Engine::State::Current().Reset();
    }

    // Builds and loads a level: the system object first, then whatever build adds.
    void Load(std::function<void()> build) {
        int index = w.Add("Level", [this, build](Engine::World&) {
            auto& system = Object("System");
            Attach<Template::Scripts::DI::MonoDI>(system);
            Attach<Template::Scripts::Utils::WaitSystem>(system);
            level = &Attach<Level>(system);
            level->toothPaste.Reset(&Attach<Platform::ParticleSystem>(Object("Stream", &system)));
            build();
        });
        w.Load(index);
        bus = Template::Scripts::DI::MonoDI::Instance()->Bus();
    }

    Tube MakeTube(float value, float speed = 20) {
        Tube t;
        t.object = &Object("Tube");
        t.body = &Attach<Platform::BulgeModifier>(*t.object);
        t.animator = &Attach<Platform::Animator>(*t.object);
        t.paste = &Attach<PasteAnimation>(*t.object);
        Volume(*t.object);
        t.pasteParticle = &Attach<Platform::ParticleSystem>(Object("PasteParticle", t.object));
        t.toothCleaned = &Attach<Platform::ParticleSystem>(Object("ToothCleaned", t.object));
        Authored<Platform::Ref<Platform::BulgeModifier>>(*t.paste, "bodyDecrease").Reset(t.body);
        Authored<Platform::Ref<Platform::ParticleSystem>>(*t.paste, "pasteParticle").Reset(t.pasteParticle);
        Authored<Platform::Ref<Platform::ParticleSystem>>(*t.paste, "toothCleaned").Reset(t.toothCleaned);
        Authored<float>(*t.paste, "value") = value;
        Authored<float>(*t.paste, "speed") = speed;
        return t;
    }

    // A tooth (or hazard) object with its renderer, volume and particle effect,
    // placed far off the track until a test touches it.
    Project::Scripts::Teeth::TeethCheck& MakeTooth(const char* name, Project::Scripts::Teeth::Teeth& config,
                                                   Project::Scripts::Teeth::TeethValList* list = nullptr,
                                                   bool active = true, bool withEffect = true) {
        auto& o = Object(name, nullptr, active);
        o.GetTransform().SetPosition({1000, 0, 0});
        Attach<Platform::MeshRenderer>(o);
        Volume(o);
        auto& check = Attach<Project::Scripts::Teeth::TeethCheck>(o);
        check.teeth.Reset(&config);
        check.teethConfigsList.Reset(list);
        if (withEffect) Attach<Platform::ParticleSystem>(Object("Sparkle", &o));
        return check;
    }

    // Puts `other` onto `toucher` so that the next frame's contact step sees
    // the two volumes begin to overlap, and runs that frame.
    void Touch(Platform::GameObject& toucher, Platform::GameObject& other) {
        other.GetTransform().SetPosition(toucher.GetTransform().Position());
        w.Frames(1);
    }

    void StartPlay() { bus->Fire(OnStartLevel{}); }
    long Frame() const { return w.world.FrameCount(); }

    // Every T fired on the bus from now on, with the frame it arrived in.
    template <class T>
    std::vector<long>& Record() {
        auto& frames = _recorded.emplace_back();
        bus->Sub<T>([this, &frames](T) { frames.push_back(Frame()); });
        return frames;
    }

    // Declared first so the assets outlive the scene that points to them.
    Configs configs;
    TestSupport::World w;
    Level* level = nullptr;
    Template::Scripts::Signal::SignalBus* bus = nullptr;

private:
    std::deque<std::vector<long>> _recorded;
};

}  // namespace GameplayTest
