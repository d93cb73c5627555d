/*
 * Ties the gameplay classes to the names that content files use for them, in one function made of
 * independent calls. Components and assets go through the same Register template, while methods
 * that content binds to a button go through RegisterAction. The function keeps no state of its own
 * and has to run before content that uses these names is loaded.
 */
#include "gameplay/registration.h"

#include "gameplay/AllColors.h"
#include "gameplay/CameraManager.h"
#include "gameplay/CleanStreak.h"
#include "gameplay/CameraMovement.h"
#include "gameplay/Collectable.h"
#include "gameplay/Bobbing.h"
#include "gameplay/CoinShower.h"
#include "gameplay/CountUpText.h"
#include "gameplay/ColorSystem.h"
#include "gameplay/CollectableFinder.h"
#include "gameplay/DragTutorialDriver.h"
#include "gameplay/HazardCard.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/HitFlash.h"
#include "gameplay/HitShake.h"
#include "gameplay/JawRows.h"
#include "gameplay/LevelProgressDriver.h"
#include "gameplay/LevelController.h"
#include "gameplay/LockCameraX.h"
#include "gameplay/LotteryMechanics.h"
#include "gameplay/LotteryRevealRest.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/RoundMesh.h"
#include "gameplay/PasteGauge.h"
#include "gameplay/PasteStripe.h"
#include "gameplay/RunSummary.h"
#include "gameplay/SoundBoard.h"
#include "gameplay/SwipeController.h"
#include "gameplay/Teeth.h"
#include "gameplay/TeethCheck.h"
#include "gameplay/TeethCleaning.h"
#include "gameplay/TeethCounter.h"
#include "gameplay/TeethHoleReaction.h"
#include "gameplay/TeethValList.h"
#include "gameplay/TubeLean.h"
#include "gameplay/GhostRun.h"

namespace Project {

// Each string is the class name without its namespace, so two classes of the same name in
// different namespaces would need different strings. The compiler checks the class but not the
// string: after a class is renamed, the old string can stay, whereas changing the string breaks
// content that still uses it.
void RegisterGameplayKinds() {
    Platform::Register<Scripts::Level::LevelController>("LevelController");
    Platform::Register<Scripts::ToothPaste::PasteAnimation>("PasteAnimation");
    Platform::Register<Scripts::ToothPaste::GhostRun>("GhostRun");
    Platform::Register<Scripts::ToothPaste::Collectable>("Collectable");
    Platform::Register<Scripts::ToothPaste::CollectableFinder>("CollectableFinder");
    Platform::Register<Scripts::ToothPaste::SwipeController>("SwipeController");
    Platform::Register<Scripts::ToothPaste::TeethHoleReaction>("TeethHoleReaction");
    // Teeth and TeethValList are assets that several teeth can share, unlike the TeethCheck
    // component that refers to them. TeethSettings needs no entry, since Teeth describes its
    // material as a nested field.
    Platform::Register<Scripts::Teeth::Teeth>("Teeth");
    Platform::Register<Scripts::Teeth::TeethValList>("TeethValList");
    Platform::Register<Scripts::Teeth::TeethCheck>("TeethCheck");
    Platform::Register<Scripts::Teeth::JawRows>("JawRows");
    Platform::Register<Scripts::Teeth::TeethCleaning>("TeethCleaning");
    Platform::Register<Scripts::Teeth::TeethCounter>("TeethCounter");
    Platform::Register<Scripts::Lottery::LotteryMechanics>("LotteryMechanics");
    Platform::Register<Scripts::Cameras::CameraManager>("CameraManager");
    Platform::Register<Scripts::Cameras::LockCameraX>("LockCameraX");
    Platform::Register<Scripts::Cameras::CameraMovement>("CameraMovement");
    Platform::Register<Scripts::Colors::ColorSystem>("ColorSystem");
    Platform::Register<Scripts::Colors::AllColors>("AllColors");
    // Both mesh kinds have their own name, so content chooses between them by the string alone.
    Platform::Register<Template::Effects::Shaders::RoundMesh>("RoundMesh");
    Platform::Register<Template::Effects::Shaders::RoundMeshV2>("RoundMeshV2");
    Platform::Register<Scripts::Audio::SoundBoard>("SoundBoard");
    // The component's own entry does not cover its methods, so a method bound from content needs a
    // name as well. Its address is taken here, which requires Tap to stay public.
    Platform::RegisterAction<Scripts::Audio::SoundBoard, &Scripts::Audio::SoundBoard::Tap>("SoundBoard::Tap");
    Platform::RegisterAction<Scripts::Lottery::LotteryMechanics, &Scripts::Lottery::LotteryMechanics::ClickTime>(
        "LotteryMechanics::ClickTime");
    // TrackRun belongs to the same namespace but has no entry, because it is a plain helper object
    // and neither a component nor an asset.
    Platform::Register<Scripts::Feedback::LevelProgressDriver>("LevelProgressDriver");
    Platform::Register<Scripts::Feedback::RunSummary>("RunSummary");
    Platform::Register<Scripts::Feedback::DragTutorialDriver>("DragTutorialDriver");
    Platform::Register<Scripts::Feedback::PasteGauge>("PasteGauge");
    Platform::Register<Scripts::Feedback::HitFeedback>("HitFeedback");
    Platform::Register<Scripts::Feedback::HitFlash>("HitFlash");
    Platform::Register<Scripts::Feedback::PasteStripe>("PasteStripe");
    Platform::Register<Scripts::Feedback::LotteryRevealRest>("LotteryRevealRest");
    Platform::Register<Scripts::Feedback::CoinShower>("CoinShower");
    Platform::Register<Scripts::Feedback::CountUpText>("CountUpText");
    Platform::Register<Scripts::Feedback::Bobbing>("Bobbing");
    Platform::Register<Scripts::Feedback::HitShake>("HitShake");
    Platform::Register<Scripts::Feedback::TubeLean>("TubeLean");
    Platform::Register<Scripts::Feedback::CleanStreak>("CleanStreak");
    // A new kind needs its header included above and a string that no other entry uses.
    Platform::Register<Scripts::Feedback::HazardCard>("HazardCard");
}

}  // namespace Project
