/*
 * Reveals a tooth's stripe on trigger contact. It keeps no record of its own: the stripe's active
 * flag marks a tooth as done, so later contacts leave the stripe where it was first laid.
 */
#include "gameplay/PasteStripe.h"

#include "gameplay/TeethCheck.h"

namespace Project::Scripts::Feedback {

void PasteStripe::OnTriggerEnter(Platform::Collider& other) {
    Platform::GameObject& tooth = other.GetGameObject();
    auto* check = tooth.GetComponent<Teeth::TeethCheck>();
    if (!check || !check->teeth) return;
    Teeth::HealthLevel grade = check->teeth->teethType;
    // Holes and saws take no stripe; any other grade does, already clean teeth included.
    if (grade == Teeth::HealthLevel::Bad || grade == Teeth::HealthLevel::Saw) return;
    Platform::GameObject* stripe = tooth.FindChild(stripeName);
    if (!stripe || stripe->ActiveSelf()) return;
    // Under the tube across the tooth, in the tooth's own units.
    Platform::Vector3 local = stripe->GetTransform().LocalPosition();
    Platform::Vector3 scale = tooth.GetTransform().LossyScale();
    float dx = GetTransform().Position().x - tooth.GetTransform().Position().x;
    // Dividing by the world scale turns the offset into tooth units: 0.6 at scale 2 is 0.3, while
    // 1.0 would be 0.5 and is held at 0.4 below. A zero scale centres the stripe instead of
    // dividing by zero.
    local.x = scale.x != 0 ? dx / scale.x : 0;
    if (local.x > 0.4f) local.x = 0.4f;
    if (local.x < -0.4f) local.x = -0.4f;
    stripe->GetTransform().SetLocalPosition(local);
    stripe->SetActive(true);
}

}  // namespace Project::Scripts::Feedback
