#pragma once
// Opening addresses in the system browser (platform/browser.h). A host
// provides an opener (engine/host.h) that hands the address over as one
// argument (the web backend calls window.open; a desktop one an exec-style
// call, never a shell). Without one (headless) the address goes to
// RecordUrl: recorded for tests, logged as "Opening <url> in the system
// browser" and reported as opened.
//
// Only http and https addresses with a host and without blanks or control
// characters are opened; anything else (file:, javascript:, intent:, an
// address that smuggles a second line) is refused with an error line and
// false, before any opener sees it. Opened addresses are traced as
// {"event":"open_url","url":"..."}.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

using UrlOpener = std::function<bool(std::string_view url)>;

// Replaces the opener and returns the previous one; an empty one means headless.
// Hosts do not call it: the session installs what Host::Services() gives.
UrlOpener SetUrlOpener(UrlOpener opener);

// The headless opener: records the address and logs it; true.
bool RecordUrl(std::string_view url);

// Whether OpenUrl would hand this address over.
bool IsOpenableUrl(std::string_view url);

// Addresses opened while no opener was installed, oldest first.
const std::vector<std::string>& OpenedUrls();
void ClearOpenedUrls();

}  // namespace Engine
