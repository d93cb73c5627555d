/*
 * Walks a component's class chain and fills its marked points: In from the injection list, Get and
 * GetChild through the component's own object.
 */
#include "composition/GeneralInstaller.h"

#include "composition/InjectedMono.h"
#include "composition/Markers.h"
#include "platform/registry.h"

namespace Template::Scripts::DI {

void GeneralInstaller::Inject(InjectedMono& to, const std::vector<Injectable>& injection) const {
    const Platform::ClassInfo* cls = to.Class();
    // Derived class first, then each base up the chain.
    for (; cls; cls = cls->base) {
        for (const Platform::PointInfo& point : cls->points) {
            void* field = point.address(&to);
            if (point.Has<In>()) {
                for (const Injectable& entry : injection) {
                    // Entries whose engine object has died are passed over; a null liveness marks
                    // a plain object, which has no such check.
                    if (!entry.object || (entry.liveness && !entry.liveness->IsAlive())) continue;
                    // Exact types only: a point declared as a base class does not receive a
                    // derived entry. The first live match wins.
                    if (entry.type == point.declared) {
                        point.assignExact(field, entry.object);
                        break;
                    }
                }
            } else if (point.Has<Get>()) {
                if (to.IsAlive()) point.assignFromObject(field, to.GetGameObject());
            } else if (point.Has<GetChild>()) {
                if (to.IsAlive()) point.assignFromChildren(field, to.GetGameObject());
            }
        }
    }
}

}  // namespace Template::Scripts::DI
