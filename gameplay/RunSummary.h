#pragma once
// Writes how the run went onto a finish panel: how far the tube got (a share
// of the track) and how many teeth it cleaned. Either text may be left empty.
#include <cstdint>
#include <string>
#include <string_view>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "gameplay/OnReceiveTeethCount.h"
#include "gameplay/TrackRun.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

class RunSummary : public Template::Scripts::DI::InjectedMono {
public:
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;

    void OnSyncStart() override;
    void Start() override;

    Platform::Ref<Platform::Text> progressText;
    Platform::Ref<Platform::Text> cleanedText;
    // "{0}" stands for the number.
    std::string progressFormat = "{0}% OF THE WAY";
    std::string cleanedFormat = "{0} TEETH CLEANED";

    // The format with its first "{0}" replaced by the number.
    static std::string Format(std::string_view format, std::int32_t number);

    static void Describe(Platform::ClassBuilder<RunSummary>& c);

private:
    void OnFinishLevel(FinishSignal);
    void OnTeethCount(Teeth::OnReceiveTeethCount count);

    TrackRun _run;
};

}  // namespace Project::Scripts::Feedback
