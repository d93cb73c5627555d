#pragma once
// Publishes the camera on its own scene object for injection.
#include "composition/InjectedMono.h"
#include "composition/Markers.h"
#include "platform/rendering.h"

namespace Template::Scripts::DI {

class CameraHandler : public SingleMono {
public:
    Platform::Ref<Platform::Camera> Camera;

    static void Describe(Platform::ClassBuilder<CameraHandler>& c) {
        c.Base<SingleMono>();
        c.Point<&CameraHandler::Camera, Get>("Camera");
    }
};

// Hands the published camera to the user-interface canvas on its object.
class InjectCameraInCanvas : public InjectedMono {
public:
    void OnSyncStart() override { _canvas->worldCamera.Reset(_cameraHandler->Camera.Get()); }

    static void Describe(Platform::ClassBuilder<InjectCameraInCanvas>& c) {
        c.Base<InjectedMono>();
        c.Point<&InjectCameraInCanvas::_cameraHandler, In>("_cameraHandler");
        c.Point<&InjectCameraInCanvas::_canvas, Get>("_canvas");
    }

private:
    Platform::Ref<CameraHandler> _cameraHandler;
    Platform::Ref<Platform::Canvas> _canvas;
};

}  // namespace Template::Scripts::DI
