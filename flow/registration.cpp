/*
 * Enters the flow layer's classes and button operations in the platform's registry, each under a
 * text name. The order matters: the composition kinds come first, then the extra injection point
 * on the shared base class, then the flow classes, several of which derive from that base. The
 * actions follow, pairing a class and one of its methods with a name.
 */
#include "flow/registration.h"

#include "composition/InjectedMono.h"
#include "composition/registration.h"
#include "flow/ClickTutoralUi.h"
#include "flow/FinishLevelHandler.h"
#include "flow/FinishView.h"
#include "flow/FirstScene.h"
#include "flow/LevelText.h"
#include "flow/MoneySystem.h"
#include "flow/MoneyText.h"
#include "flow/SceneProgression.h"
#include "flow/SettingsHandler.h"
#include "flow/ShareReplay.h"
#include "flow/StartMenu.h"
#include "flow/UiProgressView.h"
#include "flow/UiProgressViewBar.h"

namespace Template {

void RegisterFlowKinds() {
    using namespace Scripts;
    using Scripts::UI::StartMenu::StartMenu;
    using Scripts::UI::WinLose::FinishLevelHandler;
    using Scripts::UI::WinLose::FinishView;
    using Scripts::Utils::SettingsTemplate::SettingsHandler;

    // The injected kinds below extend the container's base table.
    RegisterCompositionKinds();
    // SceneProgression derives from InjectedMono, so the base's header cannot see the full type,
    // and the point is added from this layer. A repeated call finds the point by name and adds
    // nothing.
    DI::InjectedMonoPoints::RegisterSceneProgressionPoint();

    Platform::Register<SceneProgression>("SceneProgression");
    Platform::Register<FirstScene>("FirstScene");
    Platform::Register<StartMenu>("StartMenu");
    Platform::Register<FinishLevelHandler>("FinishLevelHandler");
    Platform::Register<FinishView>("FinishView");
    Platform::Register<Monetization::MoneySystem>("MoneySystem");
    Platform::Register<UI::Helpers::MoneyText>("MoneyText");
    Platform::Register<UI::Helpers::LevelText>("LevelText");
    Platform::Register<UI::Progress::UiProgressView>("UiProgressView");
    Platform::Register<UI::Progress::UiProgressViewBar>("UiProgressViewBar");
    Platform::Register<UI::Tutorial::ClickTutoralUi>("ClickTutoralUi");
    Platform::Register<SettingsHandler>("SettingsHandler");
    Platform::Register<Scripts::UI::WinLose::ShareReplay>("ShareReplay");

    // The compiler checks the method but not the string, so renaming a method must leave its
    // string alone or change it wherever it is used.
    Platform::RegisterAction<StartMenu, &StartMenu::OnClick>("StartMenu::OnClick");
    Platform::RegisterAction<FinishLevelHandler, &FinishLevelHandler::OnPressReplay>(
        "FinishLevelHandler::OnPressReplay");
    Platform::RegisterAction<FinishLevelHandler, &FinishLevelHandler::OnPressNext>("FinishLevelHandler::OnPressNext");
    Platform::RegisterAction<FinishView, &FinishView::OnCollect>("FinishView::OnCollect");
    Platform::RegisterAction<Scripts::UI::WinLose::ShareReplay, &Scripts::UI::WinLose::ShareReplay::OnShare>(
        "ShareReplay::OnShare");
    // This one action also closes the panel: OpenView on an open panel calls CloseView, which is
    // private.
    Platform::RegisterAction<SettingsHandler, &SettingsHandler::OpenView>("SettingsHandler::OpenView");
    // On and off are separate actions, so a repeated press stores the same value again. With
    // nothing stored, haptics count as on, the off look shows, and its press stores 1.
    Platform::RegisterAction<SettingsHandler, &SettingsHandler::OnEnableHaptic>("SettingsHandler::OnEnableHaptic");
    Platform::RegisterAction<SettingsHandler, &SettingsHandler::OnDisableHaptic>("SettingsHandler::OnDisableHaptic");
    Platform::RegisterAction<SettingsHandler, &SettingsHandler::OnEnableSound>("SettingsHandler::OnEnableSound");
    Platform::RegisterAction<SettingsHandler, &SettingsHandler::OnDisableSound>("SettingsHandler::OnDisableSound");
    Platform::RegisterAction<SettingsHandler, &SettingsHandler::OnEnableGhost>("SettingsHandler::OnEnableGhost");
    Platform::RegisterAction<SettingsHandler, &SettingsHandler::OnDisableGhost>("SettingsHandler::OnDisableGhost");
    Platform::RegisterAction<SettingsHandler, &SettingsHandler::OpenPrivacyPolicy>(
        "SettingsHandler::OpenPrivacyPolicy");
}

}  // namespace Template
