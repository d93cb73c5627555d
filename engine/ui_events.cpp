#include "engine/ui_events.h"

#include <string>

namespace Engine {

UiEvents::UiEvents(World& world) : _world(world) {}

void UiEvents::PointerEvents() {
    const InputEvents& input = _world.Input();
    if (!input.pointerWentDown && !input.pointerWentUp) return;
    if (input.pointerWentDown && input.pointerWentUp && input.pointerHeld) {
        PointerWentUp(input.pointer);
        PointerWentDown(input.pointer);
        return;
    }
    if (input.pointerWentDown) PointerWentDown(input.pointer);
    if (input.pointerWentUp) PointerWentUp(input.pointer);
}

void UiEvents::SceneUnloaded() { _pressed.Reset(nullptr); }

void UiEvents::PointerWentDown(Platform::Vector2 point) { _pressed.Reset(Platform::EventSystem::ButtonAt(point)); }

void UiEvents::PointerWentUp(Platform::Vector2 point) {
    Platform::Button* pressed = _pressed.Get();
    _pressed.Reset(nullptr);
    if (!pressed || Platform::EventSystem::ButtonAt(point) != pressed) return;
    if (!pressed->IsActiveAndEnabled() || !pressed->interactable) return;
    Click(*pressed);
}

void UiEvents::Click(Platform::Button& button) {
    Platform::EventSystem::SetSelectedGameObject(&button.GetGameObject());
    Platform::Ref<Platform::Button> held(&button);
    // By index and re-checked each time: a callback may change the list, and
    // the button's own object may be deactivated by one (it stays alive until
    // the end of the frame, and the rest of its callbacks still run).
    for (std::size_t i = 0; held && i < held->onClick.size(); ++i) {
        Platform::Callback callback = held->onClick[i];
        try {
            callback.Invoke();
        } catch (...) {
            const Platform::ActionInfo* action = callback.Action();
            std::string where = "the onClick callback " + (action ? action->name : std::string("(none)"));
            World::LogEscaped(std::current_exception(), held.Get(), where.c_str());
        }
    }
}

}  // namespace Engine
