/*
 * Runs an engine world on scenes that a test supplies as functions. Add stores a builder and gives
 * back its index; Load requests that index and runs a frame, during which the engine calls
 * BuildScene and so the builder. Object and Attach take no world: they work on
 * Engine::World::Current(), just as the builder is handed it.
 */
#pragma once
// Scenes built in code for unit tests: a content source whose scenes are
// functions, and helpers to attach registered components.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"
#include "platform/registry.h"

namespace TestSupport {

class CodeContent : public Engine::ContentSource {
public:
    using Builder = std::function<void(Engine::World&)>;

    // The name and the builder go in at the same position of two parallel lists, so the returned
    // index serves both: the first Add gives 0, the second 1.
    int Add(std::string name, Builder builder) {
        _list.push_back({std::move(name), "code"});
        _builders.push_back(std::move(builder));
        return static_cast<int>(_list.size()) - 1;
    }
    const std::vector<Engine::SceneEntry>& BuildList() const override { return _list; }
    bool BuildScene(int index) override {
        // The index is used unchecked, so it must be one that Add returned.
        _builders[static_cast<std::size_t>(index)](Engine::World::Current());
        return true;
    }
    Platform::GameObject* BuildPrefab(std::string_view, Platform::GameObject*) override { return nullptr; }
    Platform::Asset* LoadAsset(std::string_view) override { return nullptr; }

private:
    std::vector<Engine::SceneEntry> _list;
    std::vector<Builder> _builders;
};

template <class T>
T& Attach(Platform::GameObject& object) {
    auto& c = Engine::World::Current().AttachComponent(object, std::make_unique<T>(),
                                                       Platform::FindClass(std::type_index(typeid(T))));
    return static_cast<T&>(c);
}

inline Platform::GameObject& Object(const char* name, Platform::GameObject* parent = nullptr, bool active = true) {
    return Engine::World::Current().NewObject(name, parent, active);
}

// A world with code-built scenes; Load runs the frame that applies the load.
struct World {
    Engine::World world;
    CodeContent content;
    World() { world.SetContent(&content); }
    int Add(std::string name, CodeContent::Builder b) { return content.Add(std::move(name), std::move(b)); }
    // The frame that applies the load also updates the new components: Load(0) followed by
    // Frames(2) gives three updates.
    void Load(int index) {
        world.RequestLoad(index);
        world.RunFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.RunFrame();
    }
};

}  // namespace TestSupport
