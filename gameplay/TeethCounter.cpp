/*
 * Turns signals into a running count and writes both numbers to their texts every frame.
 * TeethIncrement adds the Counter of each cleaning signal, while Start takes its number once, so
 * that one stays put as teeth are cleaned. The panel is hidden from the start phase until the
 * start signal and hidden again by the finish signal.
 */
#include "gameplay/TeethCounter.h"

#include "gameplay/OnReceiveTeethCount.h"

namespace Project::Scripts::Teeth {

void TeethCounter::Describe(Platform::ClassBuilder<TeethCounter>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&TeethCounter::teethCleaned>("teethCleaned");
    c.Field<&TeethCounter::teethRemains>("teethRemains");
    c.Field<&TeethCounter::teethCleanedText>("teethCleanedText");
    c.Field<&TeethCounter::teethRemainsText>("teethRemainsText");
    c.Field<&TeethCounter::rootView>("rootView");
}

void TeethCounter::OnSyncStart() {
    _signalBus->Sub(this, &TeethCounter::TeethIncrement);
    // The count goes out before the panel hides, in subscription order.
    _signalBus->Sub(this, &TeethCounter::OnReceiveTeethCount);
    rootView->SetActive(false);
    _signalBus->Sub(this, &TeethCounter::OnStartLevel);
    _signalBus->Sub(this, &TeethCounter::OnFinishLevel);
}

void TeethCounter::Start() {
    std::vector<TeethCheck*> teeth;
    Platform::Scenes::FindAll(teeth);
    // Only Medium teeth count: five Medium teeth, two Bad ones and a saw give 5.
    for (TeethCheck* tooth : teeth)
        if (tooth->teeth->teethType == HealthLevel::Medium) _teethUncleanedList.emplace_back(tooth);
    teethRemains = static_cast<std::int32_t>(_teethUncleanedList.size());
}

void TeethCounter::Update() {
    teethCleanedText->SetNumber(teethCleaned);
    teethRemainsText->SetNumber(teethRemains);
}

void TeethCounter::TeethIncrement(TeethCountStruct dataCount) { teethCleaned += dataCount.Counter; }

void TeethCounter::OnReceiveTeethCount(FinishSignal) {
    // The payload needs its full name because this method has the same name and hides it inside
    // the class.
    _signalBus->Fire(::Project::Scripts::Teeth::OnReceiveTeethCount{teethCleaned});
}

void TeethCounter::OnFinishLevel(FinishSignal) { rootView->SetActive(false); }

void TeethCounter::OnStartLevel(OnStartLevelSignal) { rootView->SetActive(true); }

}  // namespace Project::Scripts::Teeth
