#include "backends/web/web_replays.h"

#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "backends/web/web_storage.h"
#include "engine/ghost_track.h"
#include "engine/product.h"
#include "engine/regular_file.h"
#include "platform/log.h"

namespace WebBackend {
namespace {

// "<product>/replays/<name>": a returning player's kept runs.
const std::string& KeyPrefix() {
    static const std::string prefix = std::string(Engine::ProductName()) + "/replays/";
    return prefix;
}
// A link's text is at most a recording's largest size in base64; one
// character more is enough to tell a longer one apart.
constexpr int kMostLinkText = static_cast<int>(Engine::Replay::kMostBytes / 3 * 4 + 5);

// The names of the kept items, one a line, on the heap (freed by the
// caller); null when storage cannot be read.
// clang-format off
EM_JS(char*, tp_web_replay_names, (const char* prefix), {
    try {
        var p = UTF8ToString(prefix), names = [];
        for (var i = 0; i < window.localStorage.length; i++) {
            var k = window.localStorage.key(i);
            if (k && k.indexOf(p) === 0) names.push(k.substring(p.length));
        }
        var text = names.join("\n"), n = lengthBytesUTF8(text) + 1, out = _malloc(n);
        stringToUTF8(text, out, n);
        return out;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// The text after "#replay=" of the page's address, at most `most` characters
// of it; null without one.
// clang-format off
EM_JS(char*, tp_web_replay_hash, (int most), {
    var h = (window.location && window.location.hash) || "";
    if (h.indexOf("#replay=") !== 0) return 0;
    var text = h.substring(8, 8 + most), n = lengthBytesUTF8(text) + 1, p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});
// clang-format on

// clang-format off
EM_JS(void, tp_web_notice, (const char* text), {
    var t = UTF8ToString(text), box = document.getElementById("tp-notice");
    if (!box) {
        box = document.createElement("div");
        box.id = "tp-notice";
        box.setAttribute("role", "status");
        box.style.cssText = "position:fixed;left:50%;bottom:8%;transform:translateX(-50%);max-width:80%;" +
            "padding:12px 18px;border-radius:12px;background:rgba(22,48,70,0.92);color:#fff;" +
            "font:bold 16px sans-serif;text-align:center;z-index:10;pointer-events:none";
        document.body.appendChild(box);
    }
    box.textContent = t;
    box.style.display = "block";
    clearTimeout(box.tpTimer);
    box.tpTimer = setTimeout(function() { box.style.display = "none"; }, 5000);
});
// clang-format on

// The link of this page with the recording; the share sheet, else the
// clipboard. The last link is kept on Module for the page's tests.
// clang-format off
EM_JS(void, tp_web_share, (const char* text, const char* scene), {
    var url = window.location.href.split("#")[0] + "#replay=" + UTF8ToString(text);
    // The page's title (the app's name) and the level's.
    var name = document.title + ": " + UTF8ToString(scene);
    Module["tpSharedLink"] = url;
    var copied = function() { Module["_tp_web_notice_shared"](0); };
    var failed = function() { Module["_tp_web_notice_shared"](1); };
    var copy = function() {
        if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(url).then(copied, failed);
        else failed();
    };
    if (navigator.share) {
        navigator.share({"title": name, "url": url}).catch(function(e) {
            // Dismissed by the player: nothing to say. Refused: the clipboard.
            if (!e || e.name !== "AbortError") copy();
        });
    } else {
        copy();
    }
});
// clang-format on

bool EndsWithText(std::string_view name, std::string_view end) {
    return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
}

// A best win's track (engine/ghost_track.h): "best-N.track".
bool IsTrackName(std::string_view name) {
    if (name.size() < 12 || name.size() > 32 || !EndsWithText(name, ".track") || name.substr(0, 5) != "best-")
        return false;
    std::string_view digits = name.substr(5, name.size() - 11);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// A kept run's file name, as the store makes them: nothing else is restored.
bool KeptName(std::string_view name) {
    if (IsTrackName(name)) return true;
    if (name.size() < 9 || name.size() > 32 || name.substr(name.size() - 4) != ".tpr") return false;
    std::string_view stem = name.substr(0, name.size() - 4);
    std::string_view digits;
    if (stem.substr(0, 4) == "run-")
        digits = stem.substr(4);
    else if (stem.substr(0, 5) == "best-")
        digits = stem.substr(5);
    else
        return false;
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// A track's bytes as the session wrote them (it checks them when it reads).
bool ReadTrack(const std::string& path, std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return !bytes.empty();
}

}  // namespace

void RestoreReplays() {
    ::mkdir(kReplayFolder, 0755);
    char* names = tp_web_replay_names(KeyPrefix().c_str());
    if (!names) return;
    std::string_view all(names);
    int dropped = 0;
    while (!all.empty()) {
        std::size_t end = all.find('\n');
        std::string name(all.substr(0, end));
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        if (!KeptName(name)) continue;
        std::string key = KeyPrefix() + name;
        char* text = LocalStorageGet(key.c_str());
        if (!text) continue;
        std::string bytes;
        Engine::Replay::Recording run;
        Engine::Replay::Track track;
        bool usable =
            !Engine::Replay::FromLinkText(text, bytes) &&
            (IsTrackName(name) ? !Engine::Replay::DecodeTrack(bytes, track) : !Engine::Replay::Decode(bytes, run));
        std::free(text);
        if (!usable) {
            // Damaged in storage: it would only be replaced by the next run.
            LocalStorageRemove(key.c_str());
            ++dropped;
            continue;
        }
        Engine::WriteAtomically(std::string(kReplayFolder) + "/" + name, bytes);
    }
    std::free(names);
    if (dropped)
        Platform::Log::Warning(std::to_string(dropped) + " kept run" + (dropped == 1 ? " was" : "s were") +
                               " damaged in localStorage and " + (dropped == 1 ? "was" : "were") + " removed");
}

void MirrorReplays(const Engine::Replay::Store::Changes& changes) {
    static bool failing = false;
    bool failed = false;
    for (const std::string& name : changes.written) {
        Engine::Replay::Recording run;
        std::string bytes;
        std::string path = std::string(kReplayFolder) + "/" + name;
        if (IsTrackName(name) ? !ReadTrack(path, bytes) : !!Engine::Replay::ReadFile(path, run, &bytes)) continue;
        std::string key = KeyPrefix() + name;
        failed |= !LocalStorageSet(key.c_str(), Engine::Replay::ToLinkText(bytes).c_str());
    }
    for (const std::string& name : changes.removed) LocalStorageRemove((KeyPrefix() + name).c_str());
    if (failed && !failing)
        Platform::Log::Warning(
            "a run could not be kept in localStorage (storage full or turned off); it is kept for this visit");
    failing = failed;
}

std::optional<std::string> ReplayFromLink(std::string& bytes, bool& present) {
    char* text = tp_web_replay_hash(kMostLinkText);
    present = text != nullptr;
    if (!text) return std::nullopt;
    std::optional<std::string> error = Engine::Replay::FromLinkText(text, bytes);
    std::free(text);
    if (error) return error;
    return std::nullopt;
}

void ShareLink(const std::string& bytes, const Engine::Replay::Recording& run) {
    tp_web_share(Engine::Replay::ToLinkText(bytes).c_str(), run.sceneName.c_str());
}

void Notice(const std::string& text) { tp_web_notice(text.c_str()); }

}  // namespace WebBackend

extern "C" {

// How sharing went, from the page's promise (0: the link was copied).
EMSCRIPTEN_KEEPALIVE void tp_web_notice_shared(int failed) {
    WebBackend::Notice(failed ? "The link could not be copied" : "Link to the replay copied");
}
}
