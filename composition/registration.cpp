/*
 * Pairs component types with the string names they are registered under. The strings are
 * independent of the C++ names, so renaming a class or moving its namespace need not change its
 * string.
 */
#include "composition/registration.h"

#include "composition/CameraHandler.h"
#include "composition/InjectedMono.h"
#include "composition/MonoDI.h"
#include "composition/WaitSystem.h"

namespace Template {

void RegisterCompositionKinds() {
    using namespace Scripts::DI;
    Platform::Register<InjectedMono>("InjectedMono");
    Platform::Register<SingleMono>("SingleMono");
    Platform::Register<MonoDI>("MonoDI");
    Platform::Register<Scripts::Utils::WaitSystem>("WaitSystem");
    Platform::Register<CameraHandler>("CameraHandler");
    Platform::Register<InjectCameraInCanvas>("InjectCameraInCanvas");
}

}  // namespace Template
