#pragma once
// The engine side of the preferences store (platform/preferences.h): where the
// process-wide table of integers is kept between runs.
//
// The file is a small JSON document:
//   {"format":"<product>-prefs","version":1,"values":{"CurrentScene":2}}
// (<product>: Engine::ProductName(), engine/product.h).
// Every change rewrites it atomically (temporary file, fsync, rename), so a
// crash leaves either the old or the new file, never a mix. A damaged file is
// moved aside as "<file>.damaged-<n>" and the game starts from defaults.
//
// One game saves to a file at a time: Open takes an advisory lock (flock) on
// "<file>.lock" for as long as the store stays attached. A second game started
// on the same folder finds the lock taken, says so, reads the values as they
// are and plays on that copy without ever writing, so it cannot overwrite or
// move aside the first one's saves. The lock goes with the process, a crash
// included.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Preferences {

// The file's format on its own, for the fuzz target and the tests.
using Values = std::map<std::string, std::int32_t, std::less<>>;
// What is wrong with a document, or nothing when it is a preferences file
// (whose values are then in out).
std::optional<std::string> ReadDocument(std::string_view text, Values& out);
// The document that ReadDocument reads back as these values.
std::string WriteDocument(const Values& values);

// Forgets the current values and loads the file at path; an empty path keeps
// the store in memory only (tests). Returns false when the file existed but
// could not be used (one warning naming it has been logged then); a missing
// file is a normal first run and returns true.
bool Open(const std::string& path);

// Forgets every value and detaches from the file (which is left as it is).
void Reset();

// True when another process held the file's lock at Open: this store then
// holds a copy of that game's values and writes nothing.
bool Shared();

// The file the store writes to, or empty when in memory only.
std::string Path();

// Every value now (a recording keeps them), and a hash of them that costs no
// allocation (a recording's checksums).
Values Snapshot();
std::uint64_t ValuesHash();
// Replaces every value in memory, writing nothing (a replay plays on them).
void Replace(const Values& values);

}  // namespace Engine::Preferences
