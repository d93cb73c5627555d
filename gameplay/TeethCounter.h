#pragma once
// Counts the cleaned teeth, shows the count beside the number of dirty teeth
// the level started with, and passes the count on at every finish signal.
#include <cstdint>
#include <vector>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "flow/StartMenu.h"
#include "gameplay/TeethCheck.h"
#include "gameplay/TeethCountStruct.h"
#include "platform/ui.h"

namespace Project::Scripts::Teeth {

class TeethCounter : public Template::Scripts::DI::InjectedMono {
public:
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;
    using OnStartLevelSignal = Template::Scripts::UI::StartMenu::StartMenu::OnStartLevel;

    void OnSyncStart() override;
    void Start() override;
    void Update() override;

    std::int32_t teethCleaned = 0;
    // Dirty teeth at the start of the level; it does not go down.
    std::int32_t teethRemains = 0;
    Platform::Ref<Platform::Text> teethCleanedText;
    Platform::Ref<Platform::Text> teethRemainsText;
    // The counter's panel, shown only during play.
    Platform::Ref<Platform::GameObject> rootView;

    static void Describe(Platform::ClassBuilder<TeethCounter>& c);

private:
    void TeethIncrement(TeethCountStruct dataCount);
    // Fires the payload of the same name, after a win and after a loss alike.
    void OnReceiveTeethCount(FinishSignal other);
    void OnFinishLevel(FinishSignal obj);
    void OnStartLevel(OnStartLevelSignal obj);

    std::vector<Platform::Ref<TeethCheck>> _teethUncleanedList;
};

}  // namespace Project::Scripts::Teeth
