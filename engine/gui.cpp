// The per-frame label list. Entries and their text storage are reused from
// frame to frame, so drawing the same labels every frame does not allocate.
#include "engine/gui.h"

#include <vector>

#include "engine/state.h"
#include "engine/world.h"

namespace Engine::Gui {
namespace {

struct Frame {
    const World* world = nullptr;
    long number = -1;
};

struct List {
    std::vector<DrawnLabel> entries;  // only the first count are this frame's
    std::size_t count = 0;
    Frame frame;
};

List& TheList() { return State::Current().Get<List>(); }

Frame Now() {
    if (!World::Exists()) return {};
    const World& world = World::Current();
    return {&world, world.FrameCount()};
}

bool IsCurrent(const Frame& f) {
    Frame now = Now();
    return f.world == now.world && f.number == now.number;
}

}  // namespace

std::span<const DrawnLabel> Labels() {
    List& list = TheList();
    if (!IsCurrent(list.frame)) return {};
    return {list.entries.data(), list.count};
}

void Clear() {
    List& list = TheList();
    list.count = 0;
    list.frame = {};
}

}  // namespace Engine::Gui

namespace Platform::Gui {

void Label(ScreenRect rect, std::string_view text, const LabelStyle& style) {
    auto& list = Engine::Gui::TheList();
    // The first label of a frame starts the frame's list afresh.
    if (!Engine::Gui::IsCurrent(list.frame)) {
        list.count = 0;
        list.frame = Engine::Gui::Now();
    }
    if (list.count == list.entries.size()) list.entries.emplace_back();
    auto& entry = list.entries[list.count++];
    entry.rect = rect;
    entry.text.assign(text.data(), text.size());
    entry.style = style;
}

}  // namespace Platform::Gui
