// The preferences store: a process-wide table of integers kept in a small
// JSON file that is replaced atomically on every change.
#include "engine/preferences.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/product.h"
#include "engine/regular_file.h"
#include "engine/state.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace Engine::Preferences {
namespace {

// "<product>-prefs": saved files of every build of the product read alike.
const std::string& Format() {
    static const std::string format = std::string(ProductName()) + "-prefs";
    return format;
}
constexpr int kVersion = 1;
// A real file holds a handful of keys; anything this large is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

struct Store {
    std::mutex mutex;
    std::map<std::string, std::int32_t, std::less<>> values;
    std::string path;
    // False when the file exists but could not be read or moved aside: it is
    // then never overwritten, whatever the game changes.
    bool writable = true;
    // The last write failed; the next SetInt writes everything again, even
    // when its own value is unchanged.
    bool unsaved = false;
    // The advisory locks on the file's folder and on "<file>.lock" that make
    // this process the one that saves; -1 when not held.
    int folderLockFd = -1;
    int lockFd = -1;
    // Another game holds the lock: this one plays on a copy of the values
    // and never writes (nor moves the file aside).
    bool shared = false;

    // A state that goes (a session's) lets go of the file's locks with it.
    ~Store() {
        if (lockFd >= 0) ::close(lockFd);
        if (folderLockFd >= 0) ::close(folderLockFd);
    }
};

Store& S() { return Engine::State::Current().Get<Store>(); }

std::string ErrnoText() { return std::strerror(errno); }

// The file as the game writes it: indented, to be read by people, or, when
// that would be larger than the reader takes, compact (which is never larger
// than a file the reader took), so that the game never saves a file it
// would call damaged at the next start.
std::string Serialize(const std::map<std::string, std::int32_t, std::less<>>& values) {
    // The outer object is written by hand to keep its keys in this order
    // (format, version, values) with the one JSON type the game reads
    // everything else with, rather than a second, order-keeping one; the
    // values' keys are sorted either way.
    nlohmann::json inner = nlohmann::json::object();
    for (const auto& [key, value] : values) inner[key] = value;
    // Keys come from code; a key that is not UTF-8 is written with U+FFFD
    // rather than failing the whole save.
    std::string body = inner.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string nested;
    for (char c : body) {
        nested += c;
        if (c == '\n') nested += "  ";  // one level in
    }
    std::string pretty = std::string("{\n  \"format\": ") + nlohmann::json(Format()).dump() +
                         ",\n  \"version\": " + std::to_string(kVersion) + ",\n  \"values\": " + nested + "\n}\n";
    if (pretty.size() <= kMaxFileBytes) return pretty;
    return std::string("{\"format\":") + nlohmann::json(Format()).dump() + ",\"version\":" + std::to_string(kVersion) +
           ",\"values\":" + inner.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}\n";
}

// Temporary files a crash left behind ("prefs.json.tmp-Ab12Cd"); called only
// by the lock's holder, so none of them is still being written.
void RemoveLeftovers(const std::string& path) {
    std::string dir = DirectoryOf(path);
    std::string prefix = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1) + ".tmp-";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st;
        std::string full = dir + "/" + name;
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
    }
    ::closedir(d);
}

void ReleaseLock(Store& s) {
    // Closing releases the flock.
    if (s.lockFd >= 0) ::close(s.lockFd);
    if (s.folderLockFd >= 0) ::close(s.folderLockFd);
    s.lockFd = s.folderLockFd = -1;
    s.shared = false;
}

// An exclusive flock on fd, or -1 (with the descriptor closed) when another
// process holds one (held set) or none can be taken.
int Locked(int fd, bool& held) {
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno == EWOULDBLOCK) held = true;
    ::close(fd);
    return -1;
}

// Takes the advisory locks: on the file's folder, which is there whatever
// else the folder holds, and on "<file>.lock", which games before the
// folder's lock took alone. Another game holding either makes this store a
// copy that saves nothing, so the two never overwrite each other's saves;
// a lock path that is no file (a folder, a FIFO, a symlink) leaves the
// folder's lock to do the work. Where no lock can be taken at all (a file
// system without flock) the store goes on alone, as before. A warning, or
// nothing.
std::optional<std::string> TakeLock(Store& s) {
    bool held = false;
    s.folderLockFd = Locked(::open(DirectoryOf(s.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), held);
    std::string why;
    const std::string lockPath = s.path + ".lock";
    int fd = OpenRegularFile(lockPath, O_RDWR | O_CREAT | O_NOFOLLOW, why, 0644);
    std::optional<std::string> warning;
    // Something other than a file of its own is there (a folder, a FIFO, a
    // device, a symlink).
    if (fd < 0 && (errno == EINVAL || errno == EISDIR || errno == ELOOP || errno == ENXIO))
        warning = "Preferences: \"" + lockPath + "\" cannot be the lock (" +
                  (errno == ELOOP    ? std::string("a symlink")
                   : errno == EISDIR ? std::string("a folder")
                                     : why) +
                  "); the folder's own lock keeps a second game from saving over this one";
    if (!held)
        s.lockFd = Locked(fd, held);
    else if (fd >= 0)
        ::close(fd);
    if (held) {
        ReleaseLock(s);
        s.shared = true;
        return warning;
    }
    if (s.folderLockFd >= 0 || s.lockFd >= 0) RemoveLeftovers(s.path);
    return warning;
}

// Called with the store locked; returns a warning to log once unlocked.
std::optional<std::string> Save(Store& s) {
    if (s.path.empty() || !s.writable || s.shared) return std::nullopt;
    std::string text = Serialize(s.values);
    if (text.size() > kMaxFileBytes) {
        s.unsaved = true;
        return "Preferences: could not save \"" + s.path + "\" (" + std::to_string(s.values.size()) +
               " values are more than the 1 MiB a preferences file may hold); the file is left as it was";
    }
    if (auto error = WriteAtomically(s.path, text)) {
        s.unsaved = true;
        return "Preferences: could not save \"" + s.path + "\" (" + *error + ")" +
               "; the values are kept for this run and saving is retried on the next change";
    }
    s.unsaved = false;
    return std::nullopt;
}

// The library's DOM builder, told not to throw, with the document's nesting
// bounded while it is read: a preferences file is two levels deep, and a
// megabyte of "[[[[" would otherwise be built in full before being refused.
class PrefsParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

public:
    explicit PrefsParser(nlohmann::json& root) : Base(root, false) {}

    bool start_object(std::size_t n) { return Deeper() && Base::start_object(n); }
    bool end_object() { return --_depth, Base::end_object(); }
    bool start_array(std::size_t n) { return Deeper() && Base::start_array(n); }
    bool end_array() { return --_depth, Base::end_array(); }
    // Every error of the library comes here, not as an exception: a syntax
    // error as well as a number too large for a double ("1e400", 400 digits).
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        problem = error.id == 406 ? "a number too large to read at byte " + std::to_string(position)
                                  : "not valid JSON at byte " + std::to_string(position);
        return false;
    }

    std::optional<std::string> problem;

private:
    static constexpr int kMaxDepth = 16;
    bool Deeper() {
        if (++_depth <= kMaxDepth) return true;
        problem = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    int _depth = 0;
};

// What is wrong with a document, or nothing when it is a preferences file.
std::optional<std::string> Parse(std::string_view text, std::map<std::string, std::int32_t, std::less<>>& out) {
    if (text.size() > kMaxFileBytes) return std::string("larger than 1 MiB");
    // The library takes a NUL byte for the end of the input and would ignore
    // whatever follows it.
    if (std::size_t nul = text.find('\0'); nul != std::string::npos)
        return "a NUL byte at byte " + std::to_string(nul + 1);
    nlohmann::json doc;
    PrefsParser parser(doc);
    bool parsed = nlohmann::json::sax_parse(text, &parser, nlohmann::json::input_format_t::json, true, false);
    if (parser.problem) return parser.problem;
    if (!parsed) return std::string("not valid JSON");
    if (!doc.is_object()) return std::string("not a JSON object");
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != Format())
        return "\"format\" is not \"" + Format() + "\"";
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || version->get<std::int64_t>() != kVersion)
        return "\"version\" is not " + std::to_string(kVersion);
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return std::string("\"values\" is not an object");
    for (const auto& [key, value] : values->items()) {
        bool fits = false;
        if (value.is_number_unsigned())
            fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
        else if (value.is_number_integer())
            fits = value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) return "value of \"" + key + "\" is not a 32-bit integer";
        out[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Moves a damaged file out of the way; the new name, or nothing on failure.
std::optional<std::string> MoveAside(const std::string& path) {
    for (int n = 1; n < 10000; ++n) {
        std::string backup = path + ".damaged-" + std::to_string(n);
        if (Exists(backup)) continue;
        if (::rename(path.c_str(), backup.c_str()) == 0) return backup;
        return std::nullopt;
    }
    return std::nullopt;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadFile(const std::string& path, std::string& text, std::string& error) {
    // Never blocks: a FIFO (or a symlink to one) named like the file would
    // otherwise hold the game before its first frame.
    int fd = OpenRegularFile(path, O_RDONLY, error);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = ErrnoText();
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxFileBytes) break;
    }
    ::close(fd);
    return ReadResult::Ok;
}

// Called with the store locked and empty; returns a warning to log.
std::optional<std::string> Load(Store& s) {
    std::string text, error;
    switch (ReadFile(s.path, text, error)) {
        case ReadResult::Missing: return std::nullopt;
        case ReadResult::Failed:
            s.writable = false;
            return "Preferences: could not read \"" + s.path + "\": " + error +
                   "; starting from defaults, and the file is left untouched and nothing is saved";
        case ReadResult::Ok: break;
    }
    std::map<std::string, std::int32_t, std::less<>> loaded;
    std::optional<std::string> problem;
    try {
        problem = Parse(text, loaded);
    } catch (const std::exception& e) {
        // Nothing in Parse is meant to throw; if anything does, the file is
        // still one this game cannot use, and the start must go on.
        problem = std::string("unreadable: ") + e.what();
    }
    if (!problem) {
        s.values = std::move(loaded);
        return std::nullopt;
    }
    std::string warning = "Preferences: \"" + s.path + "\" is damaged (" + *problem + "); starting from defaults";
    if (s.shared) {
        // The game that holds the lock owns the file and deals with it.
        warning += "; it is left to the other game that uses it";
    } else if (auto backup = MoveAside(s.path)) {
        warning += ", the damaged file is kept as \"" + *backup + "\"";
    } else {
        s.writable = false;
        warning += "; it could not be moved aside (" + ErrnoText() + "), so it is left untouched and nothing is saved";
    }
    return warning;
}

void LogIf(const std::optional<std::string>& warning) {
    if (warning) Platform::Log::Warning(*warning);
}

}  // namespace

std::optional<std::string> ReadDocument(std::string_view text, Values& out) { return Parse(text, out); }

std::string WriteDocument(const Values& values) { return Serialize(values); }

bool Open(const std::string& path) {
    std::optional<std::string> warning, lockWarning;
    bool shared = false;
    {
        Store& s = S();
        std::lock_guard lock(s.mutex);
        ReleaseLock(s);
        s.values.clear();
        s.path = path;
        s.writable = true;
        s.unsaved = false;
        if (!path.empty()) {
            lockWarning = TakeLock(s);
            warning = Load(s);
        }
        shared = s.shared;
    }
    LogIf(lockWarning);
    LogIf(warning);
    if (shared)
        Platform::Log::Warning("Preferences: another game is already running with \"" + path +
                               "\"; this one plays on a copy of its values and saves nothing, so the other "
                               "game's saves are kept");
    return !warning;
}

bool Shared() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return s.shared;
}

void Reset() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    ReleaseLock(s);
    s.values.clear();
    s.path.clear();
    s.writable = true;
    s.unsaved = false;
}

std::string Path() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return s.path;
}

Values Snapshot() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return Values(s.values.begin(), s.values.end());
}

std::uint64_t ValuesHash() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](unsigned char b) { h = (h ^ b) * 1099511628211ULL; };
    for (const auto& [key, value] : s.values) {
        for (char c : key) mix(static_cast<unsigned char>(c));
        mix(0);
        for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i)));
    }
    return h;
}

void Replace(const Values& values) {
    Reset();
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.values.insert(values.begin(), values.end());
}

}  // namespace Engine::Preferences

namespace Platform::Preferences {

std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) {
    auto& s = Engine::Preferences::S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    return it == s.values.end() ? defaultValue : it->second;
}

void SetInt(std::string_view key, std::int32_t value) {
    std::optional<std::string> warning;
    {
        auto& s = Engine::Preferences::S();
        std::lock_guard lock(s.mutex);
        auto it = s.values.find(key);
        if (it != s.values.end() && it->second == value && !s.unsaved) return;
        if (it == s.values.end())
            s.values.emplace(std::string(key), value);
        else
            it->second = value;
        warning = Engine::Preferences::Save(s);
    }
    Engine::Preferences::LogIf(warning);
}

bool HasKey(std::string_view key) {
    auto& s = Engine::Preferences::S();
    std::lock_guard lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

}  // namespace Platform::Preferences
