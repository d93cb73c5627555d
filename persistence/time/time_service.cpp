#include "persistence/time/time_service.h"

#include <algorithm>

namespace Template::Scripts::Time {

void TimeService::Register(IUpdater& obj) { _list.push_back(&obj); }

void TimeService::UnRegister(IUpdater& obj) {
    auto it = std::find(_list.begin(), _list.end(), &obj);
    if (it != _list.end()) _list.erase(it);
}

void TimeService::UpdateFromMono(float deltaTime) {
    float d = deltaTime;
    // Indexed, with the length read again each step, because updaters may register or
    // unregister during the tick.
    for (std::size_t i = 0; i < _list.size(); ++i) _list[i]->OnUpdate(d);
}

}  // namespace Template::Scripts::Time
