#pragma once
// Opening addresses in the system browser (platform/browser.h). A backend
// installs an opener that hands the address over as one argument (the web
// backend calls window.open; a desktop one an exec-style call, never a shell).
// Without one (headless) the address is recorded for tests, logged as
// "Opening <url> in the system browser" and reported as opened.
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
UrlOpener SetUrlOpener(UrlOpener opener);

// Whether OpenUrl would hand this address over.
bool IsOpenableUrl(std::string_view url);

// Addresses opened while no opener was installed, oldest first.
const std::vector<std::string>& OpenedUrls();
void ClearOpenedUrls();

}  // namespace Engine
