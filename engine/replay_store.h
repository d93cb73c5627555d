#pragma once
// Where a host keeps its recordings: a folder holding the last kKeptRuns
// level runs ("run-000123.tpr", numbered in the order they were played) and
// each level's best ("best-<build index>.tpr"). Every file is written through
// WriteAtomically (engine/regular_file.h), as the preferences are.
#include <optional>
#include <string>
#include <vector>

#include "engine/replay.h"

namespace Engine::Replay {

inline constexpr int kKeptRuns = 20;

// a beats b: a win beats a loss and a loss an unfinished run; then more
// cleaned (the count the result gives), then the earlier finish. A run of
// other content always wins over one whose content it no longer is.
bool Better(const Recording& a, const Recording& b);

// Reads a recording file (a regular file, at most kMostBytes); the error
// names the file and what is wrong.
std::optional<std::string> ReadFile(const std::string& path, Recording& out, std::string* bytes = nullptr);

class Store {
public:
    explicit Store(std::string folder) : _folder(std::move(folder)) {}

    struct Changes {
        std::vector<std::string> written, removed;  // file names in the folder
    };
    // Keeps a finished run; false with the error (a full disk, say) when it
    // could not be written, the older files then left as they were.
    bool Keep(const Recording& run, const std::string& bytes, Changes& changes, std::string& error);

    // The runs kept, oldest first.
    std::vector<std::string> Runs() const;
    static std::string BestName(int scene) { return "best-" + std::to_string(scene) + ".tpr"; }
    const std::string& Folder() const { return _folder; }

private:
    std::string _folder;
};

}  // namespace Engine::Replay
