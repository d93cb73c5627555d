#pragma once
// The run of cleaned teeth: counted on screen, praised at thresholds, and
// broken by a hit or by passing a row of dirty teeth without cleaning one.
// Each change is announced (OnCleanStreak) for the clean sound's pitch.
#include <cstdint>
#include <vector>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "gameplay/OnPasteHit.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/TeethCheck.h"
#include "gameplay/TeethCountStruct.h"
#include "platform/trace.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

// Count: the streak after a clean (1 and up), or 0 when it broke. Praise: the
// word shown at a threshold, else empty.
struct OnCleanStreak {
    static constexpr const char* SignalName = "OnCleanStreak";
    std::int32_t Count = 0;
    const char* Praise = "";
    void TraceFields(Platform::Trace::Writer& w) const {
        w.Field("Count", static_cast<std::int64_t>(Count));
        w.Field("Praise", Praise);
    }
};

class CleanStreak : public Template::Scripts::DI::InjectedMono {
public:
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;

    void OnSyncStart() override;
    void Start() override;
    void Update() override;

    // The counter ("STREAK 7"), shown from showFrom teeth on; may be left empty.
    Platform::Ref<Platform::GameObject> streakView;
    Platform::Ref<Platform::Text> streakText;
    // The praise word, shown for praiseSeconds at each threshold; may be left empty.
    Platform::Ref<Platform::GameObject> praiseView;
    Platform::Ref<Platform::Text> praiseText;
    int showFrom = 3;
    float praiseSeconds = 1.3f;
    // How far behind the tube a row of teeth lies once the paste has passed it.
    float passMargin = 3;

    // The word for a streak of this length, or empty when it is no threshold.
    static const char* PraiseFor(int streak);
    int Streak() const { return _streak; }

    static void Describe(Platform::ClassBuilder<CleanStreak>& c);

private:
    struct Row {
        float z;
        std::uint32_t first, count;
    };

    void OnClean(Teeth::TeethCountStruct);
    void OnHit(OnPasteHit);
    void OnFinish(FinishSignal);
    void Break();
    void ShowCount();

    Platform::Ref<ToothPaste::PasteAnimation> _tube;
    // The dirty teeth at the start, by their place along the track, and
    // their rows.
    std::vector<Platform::Ref<Teeth::TeethCheck>> _teeth;
    std::vector<Row> _rows;
    std::size_t _nextRow = 0;
    int _streak = 0;
    float _praiseLeft = 0;
    bool _over = false;
};

}  // namespace Project::Scripts::Feedback
