#include "engine/browser.h"

#include <cctype>
#include <string>
#include <utility>

#include "engine/state.h"
#include "platform/browser.h"
#include "platform/log.h"
#include "platform/trace.h"

namespace Engine {
namespace {

// Longer addresses are refused: no privacy policy needs one, and some
// browsers cut them silently.
constexpr std::size_t kMaxUrlLength = 2048;

UrlOpener& Opener() { return State::Current().urlOpener; }

struct OpenedList {
    std::vector<std::string> urls;
};

std::vector<std::string>& Opened() { return State::Current().Get<OpenedList>().urls; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The host part of "scheme://host:port/path": from after "://" up to the
// first '/', '?' or '#'. npos start when there is no "://".
std::string_view AuthorityOf(std::string_view url, std::size_t& start) {
    std::size_t sep = url.find("://");
    if (sep == std::string_view::npos) {
        start = std::string_view::npos;
        return {};
    }
    start = sep + 3;
    std::string_view rest = url.substr(start);
    return rest.substr(0, rest.find_first_of("/?#"));
}

// The address as it may appear in a log line: credentials before an '@' in
// the host part left out, control characters shown as '?' so that it cannot
// forge further lines, and cut to a readable length.
std::string Printable(std::string_view url) {
    std::string shown;
    std::size_t start;
    std::string_view authority = AuthorityOf(url, start);
    std::size_t at = authority.rfind('@');
    if (start != std::string_view::npos && at != std::string_view::npos) {
        shown.append(url.substr(0, start));
        shown.append("...@");
        shown.append(url.substr(start + at + 1));
    } else {
        shown.append(url);
    }
    std::string out;
    for (char ch : std::string_view(shown).substr(0, 200)) {
        auto c = static_cast<unsigned char>(ch);
        out += c < 0x20 || c == 0x7f ? '?' : ch;
    }
    if (shown.size() > 200) out += "...";
    return out;
}

}  // namespace

UrlOpener SetUrlOpener(UrlOpener opener) { return std::exchange(Opener(), std::move(opener)); }

bool IsOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlLength) return false;
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    if (!StartsWithNoCase(url, "https://") && !StartsWithNoCase(url, "http://")) return false;
    std::size_t start;
    std::string_view authority = AuthorityOf(url, start);
    // Credentials in an address ("https://trusted.example@elsewhere") are a
    // way of disguising where it leads; no address the game opens has them.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority.substr(0, authority.rfind(':'));
    return !host.empty();
}

bool RecordUrl(std::string_view url) {
    Opened().emplace_back(url);
    Platform::Log::Info("Opening " + std::string(url) + " in the system browser");
    return true;
}

const std::vector<std::string>& OpenedUrls() { return Opened(); }

void ClearOpenedUrls() { Opened().clear(); }

}  // namespace Engine

namespace Platform::Browser {

bool OpenUrl(std::string_view url) {
    if (!Engine::IsOpenableUrl(url)) {
        Log::Error("Refusing to open \"" + Engine::Printable(url) +
                   "\" in the system browser: only http and https addresses with a host are opened");
        return false;
    }
    Trace::Emit("open_url", [url](Trace::Writer& w) { w.Field("url", url); });
    if (Engine::Opener()) return Engine::Opener()(url);
    return Engine::RecordUrl(url);
}

}  // namespace Platform::Browser
