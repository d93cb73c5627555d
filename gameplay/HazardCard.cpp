/*
 * Shows a one-time card as the tube nears the first hole, saw or refill of a level. Start measures
 * where the nearest of each kind lies and decides which cards are still due; Update then compares
 * those distances with the tube's position, shows one card at a time and counts it down. The
 * finish signal ends all this for the rest of the level.
 */
#include "gameplay/HazardCard.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "gameplay/CollectableFinder.h"
#include "gameplay/TeethCheck.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace Project::Scripts::Feedback {

void HazardCard::Describe(Platform::ClassBuilder<HazardCard>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&HazardCard::card>("card");
    c.Field<&HazardCard::cardText>("cardText");
    c.Field<&HazardCard::holes>("holes");
    c.Field<&HazardCard::saws>("saws");
    c.Field<&HazardCard::refills>("refills");
    c.Field<&HazardCard::ahead>("ahead");
    c.Field<&HazardCard::seconds>("seconds");
}

void HazardCard::OnSyncStart() {
    _signalBus->Sub(this, &HazardCard::OnFinish);
    card->SetActive(false);
}

void HazardCard::Start() {
    _tube.Reset(Platform::Scenes::FindFirstActive<ToothPaste::PasteAnimation>());
    _tube.SetFieldName("the level's tube (PasteAnimation)", this);
    constexpr float far = std::numeric_limits<float>::max();
    // The largest float stands for "none in this level", and any real position replaces it through
    // the min.
    for (float& z : _firstZ) z = far;
    auto nearer = [](float& z, const Platform::GameObject& object) {
        z = std::min(z, object.GetTransform().Position().z);
    };
    std::vector<Teeth::TeethCheck*> teeth;
    Platform::Scenes::FindAll(teeth);
    for (Teeth::TeethCheck* tooth : teeth) {
        if (!tooth->teeth) continue;
        if (tooth->teeth->teethType == Teeth::HealthLevel::Bad) nearer(_firstZ[Holes], tooth->GetGameObject());
        if (tooth->teeth->teethType == Teeth::HealthLevel::Saw) nearer(_firstZ[Saws], tooth->GetGameObject());
    }
    std::vector<ToothPaste::CollectableFinder*> pickups;
    Platform::Scenes::FindAll(pickups);
    for (ToothPaste::CollectableFinder* pickup : pickups) nearer(_firstZ[Refills], pickup->GetGameObject());
    const bool introduced[KindCount] = {holes, saws, refills};
    // Settled once, from positions at load: a kind needs its flag, at least one object in the
    // scene and no stored mark.
    for (int k = 0; k < KindCount; ++k)
        _pending[k] = introduced[k] && _firstZ[k] < far && Platform::Preferences::GetInt(kCards[k].storedKey, 0) == 0;
}

void HazardCard::Update() {
    // While a card is up no other is looked for, so a second kind that comes near waits for a
    // later frame.
    if (_showLeft > 0) {
        _showLeft -= Platform::Time::DeltaTime();
        if (_showLeft <= 0) card->SetActive(false);
        return;
    }
    // Not on the start screen, where time stands still.
    if (_over || Platform::Time::DeltaTime() <= 0) return;
    float z = _tube->GetTransform().Position().z;
    for (int k = 0; k < KindCount; ++k) {
        // With ahead at 12, a hole at z 30 brings up its card once the tube reaches z 18. A kind
        // passed while another card was up gives a negative gap and still gets its turn.
        if (!_pending[k] || _firstZ[k] - z > ahead) continue;
        _pending[k] = false;
        // Stored as the card appears, not when it goes, so a level left halfway through still
        // counts as seen.
        Platform::Preferences::SetInt(kCards[k].storedKey, 1);
        if (cardText) cardText->SetText(kCards[k].text);
        card->SetActive(true);
        _showLeft = seconds;
        return;
    }
}

void HazardCard::OnFinish(FinishSignal) {
    _over = true;
    _showLeft = 0;
    card->SetActive(false);
}

}  // namespace Project::Scripts::Feedback
