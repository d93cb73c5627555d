#include "gameplay/RunSummary.h"

#include <cmath>

#include "gameplay/LevelProgressDriver.h"
#include "platform/scene.h"

namespace Project::Scripts::Feedback {

void RunSummary::Describe(Platform::ClassBuilder<RunSummary>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&RunSummary::progressText>("progressText");
    c.Field<&RunSummary::cleanedText>("cleanedText");
    c.Field<&RunSummary::progressFormat>("progressFormat");
    c.Field<&RunSummary::cleanedFormat>("cleanedFormat");
}

std::string RunSummary::Format(std::string_view format, std::int32_t number) {
    std::string out(format);
    std::string digits = std::to_string(number);
    if (auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, digits);
    return out;
}

void RunSummary::OnSyncStart() {
    _signalBus->Sub(this, &RunSummary::OnFinishLevel);
    _signalBus->Sub(this, &RunSummary::OnTeethCount);
}

void RunSummary::Start() {
    _tube.Reset(Platform::Scenes::FindFirstActive<ToothPaste::PasteAnimation>());
    _tube.SetFieldName("the level's tube (PasteAnimation)", this);
    _finish.Reset(Platform::Scenes::FindWithTag(ToothPaste::PasteAnimation::FinishTag));
    _finish.SetFieldName("the level's finish line (tag FinishLevel)", this);
    if (_tube) _startZ = _tube->GetTransform().Position().z;
}

void RunSummary::OnFinishLevel(FinishSignal) {
    if (!progressText) return;
    float share = LevelProgressDriver::Share(_startZ, _finish->GetTransform().Position().z,
                                             _tube->GetTransform().Position().z);
    // Floor, so a tube short of the line never reads 100%.
    progressText->SetText(Format(progressFormat, static_cast<std::int32_t>(std::floor(share * 100))));
}

void RunSummary::OnTeethCount(Teeth::OnReceiveTeethCount count) {
    if (cleanedText) cleanedText->SetText(Format(cleanedFormat, count.TeethCount));
}

}  // namespace Project::Scripts::Feedback
