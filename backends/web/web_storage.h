#pragma once
// The preferences store's file kept in the page's localStorage.
//
// The store (engine/preferences.h) writes a file; in the browser that file
// lives in emscripten's in-memory file system, gone on reload. Restore copies
// the text saved in localStorage into the file before the store opens it;
// Poll, after every frame, copies the file back whenever the store has
// replaced it (every change rewrites it through a rename, so the file's
// inode number changes), so what a frame changed is saved by the end of that
// frame. Polling costs one stat a frame and allocates only when the file
// changed.
//
// localStorage may be missing or full (private browsing, storage turned
// off): the game then goes on with the values of this visit, with one
// warning each time saving starts to fail.
#include <string>
#include <sys/types.h>

namespace WebBackend {

// localStorage's items: the text of one on the heap (the caller frees it),
// or null when there is none or storage cannot be read; storing one (false
// when storage is full or turned off); removing one.
char* LocalStorageGet(const char* key);
bool LocalStorageSet(const char* key, const char* text);
void LocalStorageRemove(const char* key);

class StorageMirror {
public:
    // key: the localStorage item; path: the store's file.
    StorageMirror(std::string key, std::string path);

    // Writes the saved text (if any) to the file. True when there was some.
    bool Restore();
    // After the store refused the restored text (damaged: it moved the file
    // aside and started from defaults): the text goes to "<key>.damaged",
    // out of the store's way but not lost.
    void KeepDamagedAside();
    // Copies the file to localStorage if it changed since the last look.
    void Poll();
    // Starts watching from the file as it is now, without saving it.
    void Sync();

    const std::string& Key() const { return _key; }

private:
    bool Changed();

    std::string _key, _path, _text;
    bool _seen = false;
    ino_t _ino = 0;
    off_t _size = 0;
    long long _mtime = 0;
    bool _failing = false;
};

}  // namespace WebBackend
