#include "app/top_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace TopView {

namespace {
constexpr float kFieldOfView = 30;  // degrees, vertical
constexpr float kMargin = 1.04f;    // a little ground around the track
}  // namespace

bool Apply(int screenWidth, int screenHeight) {
    auto* camera = Platform::Scenes::FindFirstActive<Platform::Camera>();
    if (!camera || screenWidth <= 0 || screenHeight <= 0) return false;
    std::vector<Platform::Collider*> volumes;
    Platform::Scenes::FindAll(volumes);
    bool any = false;
    Platform::Vector3 lo{0, 0, 0}, hi{0, 0, 0};
    for (const Platform::Collider* c : volumes) {
        if (!c->IsActiveAndEnabled()) continue;
        Platform::Bounds b = c->WorldBounds();
        lo = any ? glm::min(lo, b.min) : b.min;
        hi = any ? glm::max(hi, b.max) : b.max;
        any = true;
    }
    if (!any) return false;

    // A plan is flat: a material bent around the tube ("_Power", kept up to
    // date each frame by the level's bend components) would sink the far end
    // of the track out of the picture.
    std::vector<Platform::MeshRenderer*> renderers;
    Platform::Scenes::FindAll(renderers);
    for (Platform::MeshRenderer* r : renderers)
        if (Platform::Material* m = r->SharedMaterial(); m && m->HasProperty("_Power")) m->SetFloat("_Power", 0);

    std::vector<Platform::Canvas*> canvases;
    Platform::Scenes::FindAll(canvases);
    for (Platform::Canvas* canvas : canvases) canvas->GetGameObject().SetActive(false);

    float aspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    bool landscape = aspect >= 1;
    float length = hi.z - lo.z, width = hi.x - lo.x;
    // Half the extent the picture must show across its height and its width.
    float halfHeight = (landscape ? width : length) * 0.5f * kMargin;
    float halfWidth = (landscape ? length : width) * 0.5f * kMargin;
    float half = std::max(halfHeight, halfWidth / aspect);
    float distance = half / std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);

    Platform::Vector3 centre = (lo + hi) * 0.5f;
    Platform::Transform& t = camera->GetTransform();
    t.SetPosition({centre.x, hi.y + distance, centre.z});
    // Looking down, the picture's top is the far end of the track (portrait)
    // or its left side (landscape, so the track runs to the right).
    t.LookAt({centre.x, hi.y, centre.z}, landscape ? Platform::Vector3{-1, 0, 0} : Platform::Vector3{0, 0, 1});
    camera->fieldOfView = kFieldOfView;
    camera->holdWidthBelowAspect = 0;
    // From this far up the camera's fog would veil everything alike.
    camera->fogAmount = 0;
    camera->nearClip = std::max(0.1f, distance - 20);
    camera->farClip = distance + (hi.y - lo.y) + 20;
    return true;
}

}  // namespace TopView
