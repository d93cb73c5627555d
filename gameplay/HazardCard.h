#pragma once
// Introduces the track's elements where they first appear: as the first hole,
// saw or refill of a level that introduces it comes near, a card names it
// ("AVOID THE HOLES") for a few seconds. Each card is shown once per player
// (stored in the preferences) and never stops the play.
#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "gameplay/PasteAnimation.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

class HazardCard : public Template::Scripts::DI::InjectedMono {
public:
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;

    enum Kind { Holes, Saws, Refills, KindCount };
    struct Card {
        const char* text;
        const char* storedKey;
    };
    static constexpr Card kCards[KindCount] = {
        {"AVOID THE HOLES", "SeenHoles"},
        {"SAWS CUT YOUR PASTE", "SeenSaws"},
        {"BLUE ORBS REFILL", "SeenRefills"},
    };

    void OnSyncStart() override;
    void Start() override;
    void Update() override;

    Platform::Ref<Platform::GameObject> card;
    Platform::Ref<Platform::Text> cardText;
    // What this level introduces (the level scenes say).
    bool holes = false;
    bool saws = false;
    bool refills = false;
    // The card shows when the first one is this far ahead of the tube, and
    // stays this long.
    float ahead = 12;
    float seconds = 2.6f;

    static void Describe(Platform::ClassBuilder<HazardCard>& c);

private:
    void OnFinish(FinishSignal);

    Platform::Ref<ToothPaste::PasteAnimation> _tube;
    // Where the first of each kind lies along the track; pending while the
    // level introduces it and the player has not seen its card.
    float _firstZ[KindCount] = {};
    bool _pending[KindCount] = {};
    float _showLeft = 0;
    bool _over = false;
};

}  // namespace Project::Scripts::Feedback
