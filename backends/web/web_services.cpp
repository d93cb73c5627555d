/*
 * Connects the engine's service callbacks to JavaScript running in the page. PageServices fills a
 * table of callbacks, and each one ends in a small EM_JS function that turns a C pointer into a
 * JavaScript string or number and calls the browser. Text passed with its length needs no
 * terminating zero, while an address does. Nothing is remembered between calls, so the callbacks
 * depend on no order.
 */
#include "backends/web/web_services.h"

#include <emscripten/emscripten.h>

#include <cctype>
#include <string>

#include "engine/browser.h"
#include "engine/log.h"
#include "platform/log.h"

namespace WebBackend {
namespace {

// clang-format off
EM_JS(void, tp_web_console, (int level, const char* text, int length), {
    var line = UTF8ToString(text, length);
    if (level === 2) console.error(line);
    else if (level === 1) console.warn(line);
    else if (level === 3) console.info(line);
    else console.log(line);
});
// clang-format on

// clang-format off
EM_JS(void, tp_web_vibrate, (int ms), {
    try {
        // Not every browser has vibrate, and an exception here is dropped so that a missing pulse
        // cannot interrupt the game.
        if (navigator.vibrate) navigator.vibrate(ms);
    } catch (e) {}
});
// clang-format on

// noopener: the opened page gets no handle on this one. window.open then
// returns null whether or not a window opened, so a blocked pop-up cannot be
// told apart.
// clang-format off
EM_JS(int, tp_web_open, (const char* address), {
    var url = UTF8ToString(address);
    try {
        // Without a base address the URL constructor throws on relative or malformed text, which
        // then takes the catch path and returns 0.
        var protocol = new URL(url).protocol;
        if (protocol !== "http:" && protocol !== "https:") return 0;
        window.open(url, "_blank", "noopener");
        return 1;
    } catch (e) {
        console.warn(Module["tpName"] + ": could not open " + url + ": " + e);
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(void, tp_web_show_failure, (const char* text, int length), {
    var message = UTF8ToString(text, length);
    var status = document.getElementById("status");
    if (status) { status.textContent = message; status.style.display = "block"; }
    console.error(Module["tpName"] + ": " + message);
});
// clang-format on

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Level 2 is an error, 1 a warning, 3 info, and other values a plain log line. Prefix and text are
// joined first so that they arrive as one console entry.
void Console(int level, std::string_view prefix, std::string_view text) {
    std::string line;
    line.reserve(prefix.size() + text.size());
    line.append(prefix).append(text);
    tp_web_console(level, line.data(), static_cast<int>(line.size()));
}

}  // namespace

int VibrationMs(Platform::HapticStrength strength) {
    switch (strength) {
        case Platform::HapticStrength::Light: return 10;
        case Platform::HapticStrength::Medium: return 20;
        case Platform::HapticStrength::Heavy: return 40;
    }
    // Reached only by a value outside the three enumerators, which gets the light pulse.
    return 10;
}

bool IsWebUrl(std::string_view url) {
    return Engine::IsOpenableUrl(url) && (StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "http://"));
}

Engine::HostServices PageServices() {
    Engine::HostServices services;
    services.log = [](Platform::LogLevel level, std::string_view text) {
        int kind = level == Platform::LogLevel::Error ? 2 : level == Platform::LogLevel::Warning ? 1 : 0;
        std::string prefix = std::string("[") + Engine::LogLevelName(level) + "] ";
        Console(kind, prefix, text);
    };
    services.trace = [](std::string_view line) { Console(3, {}, line); };
    services.haptics = [](Platform::HapticStrength strength) { tp_web_vibrate(VibrationMs(strength)); };
    services.openUrl = [](std::string_view url) {
        if (!IsWebUrl(url)) return false;
        // A string_view need not end in a zero, but the JavaScript side reads the address up to
        // one.
        std::string copy(url);
        return tp_web_open(copy.c_str()) != 0;
    };
    return services;
}

void ShowFailure(std::string_view text) { tp_web_show_failure(text.data(), static_cast<int>(text.size())); }

}  // namespace WebBackend
