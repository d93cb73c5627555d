/*
 * Moves text between localStorage and a file, with Restore going from storage to file and Poll
 * from file to storage. The EM_JS functions catch the browser's exceptions, so storage that is
 * turned off looks like an absent item or a failed save. A mirror remembers the inode, size and
 * time of the file it last looked at. Restore leaves that memory alone, so a Sync after it keeps
 * the first Poll from saving the same text back.
 */
#include "backends/web/web_storage.h"

#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/log.h"

namespace WebBackend {
namespace {

// A copy of the item's text on the heap (freed by the caller), or null when
// there is none or storage cannot be read.
// clang-format off
EM_JS(char*, tp_web_storage_get, (const char* key), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        // Only an absent item gives null. An empty one gives an allocated empty string, so Restore
        // writes an empty file and returns true.
        if (v === null) return 0;
        // The size is in UTF-8 bytes plus the terminating zero, not in characters: "é" has length
        // 1 but needs 3 bytes.
        var n = lengthBytesUTF8(v) + 1;
        var p = _malloc(n);
        stringToUTF8(v, p, n);
        return p;
    } catch (e) {
        console.warn(Module["tpName"] + ": localStorage cannot be read: " + e);
        return 0;
    }
});
// clang-format on

// 1 when stored.
// clang-format off
EM_JS(int, tp_web_storage_set, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(void, tp_web_storage_remove, (const char* key), {
    try { window.localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});
// clang-format on

bool ReadText(const std::string& path, std::string& text) {
    text.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // fread returns 0 both at the end and on an error, and ferror tells them apart. After an error
    // the text may hold part of the file.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

char* LocalStorageGet(const char* key) { return tp_web_storage_get(key); }
bool LocalStorageSet(const char* key, const char* text) { return tp_web_storage_set(key, text) != 0; }
void LocalStorageRemove(const char* key) { tp_web_storage_remove(key); }

StorageMirror::StorageMirror(std::string key, std::string path) : _key(std::move(key)), _path(std::move(path)) {}

bool StorageMirror::Restore() {
    char* saved = tp_web_storage_get(_key.c_str());
    if (!saved) return false;
    bool written = false;
    if (std::FILE* f = std::fopen(_path.c_str(), "wb")) {
        std::string_view text(saved);
        written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose stands first so that it runs even after a short write. It also flushes buffered
        // bytes, so it can be the step that fails.
        written = std::fclose(f) == 0 && written;
    }
    std::free(saved);
    if (!written) Platform::Log::Warning("Preferences: could not copy the saved preferences into \"" + _path + "\"");
    return written;
}

void StorageMirror::KeepDamagedAside() {
    char* saved = tp_web_storage_get(_key.c_str());
    if (!saved) return;
    std::string aside = _key + ".damaged";
    // The original item is removed only once its copy is stored, so full storage leaves it where
    // it was. An earlier damaged copy under the same key is replaced.
    if (tp_web_storage_set(aside.c_str(), saved)) {
        tp_web_storage_remove(_key.c_str());
        Platform::Log::Warning("Preferences: the damaged saved preferences are kept in localStorage as \"" + aside +
                               "\"");
    }
    std::free(saved);
}

// Asking also updates the remembered values, so a second call on an untouched file returns false.
bool StorageMirror::Changed() {
    struct stat st;
    if (::stat(_path.c_str(), &st) != 0) {
        // Gone (moved aside): what localStorage holds stays until the store
        // writes again.
        _seen = false;
        return false;
    }
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    bool changed = !_seen || st.st_ino != _ino || st.st_size != _size || mtime != _mtime;
    _seen = true;
    _ino = st.st_ino;
    _size = st.st_size;
    _mtime = mtime;
    return changed;
}

void StorageMirror::Sync() { Changed(); }

// Changed has already recorded the new file by the time it is read and stored, so a failed save is
// not repeated every frame.
void StorageMirror::Poll() {
    if (!Changed()) return;
    if (!ReadText(_path, _text)) return;
    bool stored = tp_web_storage_set(_key.c_str(), _text.c_str()) != 0;
    // Warns only when saving goes from working to failing: for fail, fail, success, fail, the
    // first and fourth warn.
    if (!stored && !_failing)
        Platform::Log::Warning(
            "Preferences: could not save to localStorage (storage full or turned off); "
            "the values are kept for this visit and saving is tried again on the next change");
    _failing = !stored;
}

}  // namespace WebBackend
