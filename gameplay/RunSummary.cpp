/*
 * Fills two optional texts from separate signals: the finish signal writes the share of the track
 * covered, and the teeth count signal writes the number cleaned.
 */
#include "gameplay/RunSummary.h"

#include <cmath>

namespace Project::Scripts::Feedback {

void RunSummary::Describe(Platform::ClassBuilder<RunSummary>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&RunSummary::progressText>("progressText");
    c.Field<&RunSummary::cleanedText>("cleanedText");
    c.Field<&RunSummary::progressFormat>("progressFormat");
    c.Field<&RunSummary::cleanedFormat>("cleanedFormat");
}

// "{0} TEETH CLEANED" with 12 becomes "12 TEETH CLEANED"; a format without the mark comes back
// unchanged.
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

// OnFinishLevel asks this run for its share, so it is looked up before a finish can be reported.
void RunSummary::Start() { _run.Find(this); }

void RunSummary::OnFinishLevel(FinishSignal) {
    if (!progressText) return;
    // A share of 0.999 is written as 99.
    float share = _run.Share();
    // Floor, so a tube short of the line never reads 100%.
    progressText->SetText(Format(progressFormat, static_cast<std::int32_t>(std::floor(share * 100))));
}

void RunSummary::OnTeethCount(Teeth::OnReceiveTeethCount count) {
    if (cleanedText) cleanedText->SetText(Format(cleanedFormat, count.TeethCount));
}

}  // namespace Project::Scripts::Feedback
