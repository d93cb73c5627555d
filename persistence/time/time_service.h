#pragma once
// Fans one per-frame tick out to registered updaters, in registration order.
#include <vector>

#include "persistence/time/updater.h"

namespace Template::Scripts::Time {

class TimeService {
public:
    // The updater must outlive its registration. The same one may be registered twice.
    void Register(IUpdater& obj);
    // Removes the first registration of obj; nothing happens when there is none.
    void UnRegister(IUpdater& obj);
    // One tick. An updater registered during the tick runs in it; removing an earlier
    // one during the tick skips the updater that moves into its place.
    void UpdateFromMono(float deltaTime);

private:
    std::vector<IUpdater*> _list;
};

}  // namespace Template::Scripts::Time
