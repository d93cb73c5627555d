/*
 * Keeps a count that each TeethCountStruct signal raises and that a hit or a missed row sets back
 * to 0. Start sorts the teeth that are Medium at that moment into rows along z, and Update walks
 * those rows once, in order, as the tube passes them. Raising and breaking both refresh the
 * counter and fire OnCleanStreak. The finish signal ends the counting and the row checks, while a
 * praise already on screen still runs out.
 */
#include "gameplay/CleanStreak.h"

#include <algorithm>
#include <cmath>

#include "platform/scene.h"
#include "platform/time.h"

namespace Project::Scripts::Feedback {

using Teeth::HealthLevel;
using Teeth::TeethCheck;

namespace {
struct Threshold {
    int streak;
    const char* word;
};
constexpr Threshold kPraise[] = {{5, "NICE!"}, {10, "GREAT!"}, {20, "AMAZING!"}, {40, "UNSTOPPABLE!"}};
// Teeth whose places along the track differ by less than this share a row.
constexpr float kRowTolerance = 0.3f;
// The praise pops in from this much bigger over its first fifth of a second.
constexpr float kPop = 0.35f;
constexpr float kPopSeconds = 0.2f;
}  // namespace

void CleanStreak::Describe(Platform::ClassBuilder<CleanStreak>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&CleanStreak::streakView>("streakView");
    c.Field<&CleanStreak::streakText>("streakText");
    c.Field<&CleanStreak::praiseView>("praiseView");
    c.Field<&CleanStreak::praiseText>("praiseText");
    c.Field<&CleanStreak::showFrom>("showFrom");
    c.Field<&CleanStreak::praiseSeconds>("praiseSeconds");
    c.Field<&CleanStreak::passMargin>("passMargin");
}

const char* CleanStreak::PraiseFor(int streak) {
    // Only an exact match counts: 5 gives "NICE!" and 6 gives the empty word, so a threshold
    // praises once in a run.
    for (const Threshold& t : kPraise)
        if (t.streak == streak) return t.word;
    return "";
}

void CleanStreak::OnSyncStart() {
    _signalBus->Sub(this, &CleanStreak::OnClean);
    _signalBus->Sub(this, &CleanStreak::OnHit);
    _signalBus->Sub(this, &CleanStreak::OnFinish);
    if (streakView) streakView->SetActive(false);
    if (praiseView) praiseView->SetActive(false);
}

void CleanStreak::Start() {
    _tube.Reset(Platform::Scenes::FindFirstActive<ToothPaste::PasteAnimation>());
    _tube.SetFieldName("the level's tube (PasteAnimation)", this);
    std::vector<TeethCheck*> all;
    Platform::Scenes::FindAll(all);
    std::vector<TeethCheck*> dirty;
    for (TeethCheck* tooth : all)
        if (tooth->teeth && tooth->teeth->teethType == HealthLevel::Medium) dirty.push_back(tooth);
    // Along the track, then across it: a full order, so a plain sort (which
    // takes no buffer of its own) gives the same order every run.
    std::sort(dirty.begin(), dirty.end(), [](TeethCheck* a, TeethCheck* b) {
        Platform::Vector3 p = a->GetTransform().Position(), q = b->GetTransform().Position();
        return p.z < q.z || (p.z == q.z && p.x < q.x);
    });
    _teeth.reserve(dirty.size());
    for (TeethCheck* tooth : dirty) {
        float z = tooth->GetTransform().Position().z;
        auto index = static_cast<std::uint32_t>(_teeth.size());
        // A row keeps the z of its first tooth, and later teeth are measured from that, not from
        // their neighbour: with teeth at 0, 0.2 and 0.4, the third opens a new row. This relies on
        // the sort by z, which also makes each row one unbroken range of _teeth.
        if (_rows.empty() || z - _rows.back().z > kRowTolerance) _rows.push_back({z, index, 0});
        ++_rows.back().count;
        _teeth.emplace_back(tooth);
    }
}

void CleanStreak::Update() {
    float dt = Platform::Time::DeltaTime();
    if (_praiseLeft > 0) {
        _praiseLeft -= dt;
        // With 1.3 seconds of praise and 1.2 left, popped is 0.1 / 0.2 = 0.5 and the scale 1.175.
        float popped = std::min(1.0f, (praiseSeconds - _praiseLeft) / kPopSeconds);
        float scale = 1 + kPop * (1 - popped);
        praiseView->GetTransform().SetLocalScale({scale, scale, 1});
        if (_praiseLeft <= 0) praiseView->SetActive(false);
    }
    if (_over) return;
    // A row the paste has passed with all its dirty teeth still dirty breaks the run.
    float passed = _tube->GetTransform().Position().z - passMargin;
    // The rows are in order of z, so the walk can stop at the first one not yet passed; a long
    // frame may pass several.
    while (_nextRow < _rows.size() && _rows[_nextRow].z < passed) {
        const Row& row = _rows[_nextRow++];
        bool cleaned = false;
        for (std::uint32_t i = row.first; i < row.first + row.count; ++i) {
            const Platform::Ref<TeethCheck>& tooth = _teeth[i];
            // One cleaned tooth saves the whole row, and a reference that is empty by now counts
            // as cleaned.
            cleaned = cleaned || !tooth || tooth->teeth->teethType != HealthLevel::Medium;
        }
        if (!cleaned) Break();
    }
}

void CleanStreak::OnClean(Teeth::TeethCountStruct) {
    if (_over) return;
    ++_streak;
    const char* praise = PraiseFor(_streak);
    ShowCount();
    if (*praise && praiseView) {
        if (praiseText) praiseText->SetText(praise);
        praiseView->SetActive(true);
        praiseView->GetTransform().SetLocalScale({1 + kPop, 1 + kPop, 1});
        _praiseLeft = praiseSeconds;
    }
    _signalBus->Fire(OnCleanStreak{_streak, praise});
}

void CleanStreak::OnHit(OnPasteHit) { Break(); }

void CleanStreak::OnFinish(FinishSignal) {
    _over = true;
    if (streakView) streakView->SetActive(false);
}

void CleanStreak::Break() {
    // With no run to break, nothing is announced, so repeated hits or missed rows fire one signal
    // at most.
    if (_streak == 0) return;
    _streak = 0;
    ShowCount();
    _signalBus->Fire(OnCleanStreak{0, ""});
}

void CleanStreak::ShowCount() {
    bool show = _streak >= showFrom;
    if (streakView) streakView->SetActive(show);
    if (show && streakText) streakText->SetNumber(_streak, "STREAK ");
}

}  // namespace Project::Scripts::Feedback
