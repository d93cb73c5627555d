/*
 * Reads recording files and keeps a folder of them within bounds. Store::Keep writes the new run
 * first, then prunes the oldest, then replaces the scene's best if the run beats it. The folder
 * itself is the only index: Runs scans it on every call, and the next number follows from the
 * highest one found. Files whose names do not parse as runs, the bests among them, are neither
 * counted nor pruned.
 */
#include "engine/replay_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/regular_file.h"

namespace Engine::Replay {
namespace {

// The enum's own order will not do here, as Loss has a higher value than Win.
int Rank(Outcome o) { return o == Outcome::Win ? 2 : o == Outcome::Loss ? 1 : 0; }

// The number of a kept run's file name, or -1 when the name is not one.
long RunNumber(const std::string& name) {
    // Nine characters are the prefix, one digit and the suffix; shorter names must stop here,
    // before the subtractions below.
    if (name.size() < 9 || name.compare(0, 4, "run-") != 0 || name.compare(name.size() - 4, 4, ".tpr") != 0) return -1;
    std::string digits = name.substr(4, name.size() - 8);
    // Nine digits at most, so the sum fits even a 32-bit long.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    long n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

std::string RunName(long n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return "run-" + digits + ".tpr";
}

}  // namespace

bool Better(const Recording& a, const Recording& b) {
    // True whichever way round the two are passed, so this is no ordering to sort by: a has to be
    // the newcomer.
    if (a.contentHash != b.contentHash) return true;
    if (Rank(a.result.outcome) != Rank(b.result.outcome)) return Rank(a.result.outcome) > Rank(b.result.outcome);
    if (a.result.cleaned != b.result.cleaned) return a.result.cleaned > b.result.cleaned;
    // Equal lengths give false, so on a full tie the kept best stays.
    return a.steps.size() < b.steps.size();
}

std::optional<std::string> ReadFile(const std::string& path, Recording& out, std::string* keep) {
    std::string why;
    int fd = OpenRegularFile(path, O_RDONLY, why);
    if (fd < 0) return "\"" + path + "\": cannot be read: " + why;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before close, which may change errno.
            why = std::strerror(errno);
            ::close(fd);
            return "\"" + path + "\": cannot be read: " + why;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // One byte past the limit is enough to tell it is too large.
        if (bytes.size() > kMostBytes) break;
    }
    ::close(fd);
    if (auto error = Decode(bytes, out)) return "\"" + path + "\": " + *error;
    // Filled only once the bytes have decoded.
    if (keep) *keep = std::move(bytes);
    return std::nullopt;
}

std::vector<std::string> Store::Runs() const {
    std::vector<std::pair<long, std::string>> runs;
    if (DIR* d = ::opendir(_folder.c_str())) {
        while (struct dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (long n = RunNumber(name); n >= 0) runs.emplace_back(n, name);
        }
        ::closedir(d);
    }
    // readdir gives no set order, and by name run-1000000 would come before run-999999; the
    // numbers decide.
    std::sort(runs.begin(), runs.end());
    std::vector<std::string> names;
    for (auto& r : runs) names.push_back(std::move(r.second));
    return names;
}

bool Store::Keep(const Recording& run, const std::string& bytes, Changes& changes, std::string& error) {
    if (::mkdir(_folder.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot create the folder \"" + _folder + "\": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> runs = Runs();
    long next = runs.empty() ? 1 : RunNumber(runs.back()) + 1;
    std::string name = RunName(next);
    if (auto e = WriteAtomically(_folder + "/" + name, bytes)) {
        error = *e;
        return false;
    }
    changes.written.push_back(name);
    // With 20 runs kept before, the list now holds 21 and the loop removes index 0 alone. A file
    // that cannot be unlinked goes unreported and is tried again at the next Keep.
    runs.push_back(name);
    // Only once the new one is in do the oldest go.
    for (std::size_t i = 0; i + kKeptRuns < runs.size(); ++i)
        if (::unlink((_folder + "/" + runs[i]).c_str()) == 0) changes.removed.push_back(runs[i]);

    std::string best = BestName(run.scene);
    Recording kept;
    // A best that cannot be read (none yet, damaged) is replaced.
    bool replace = ReadFile(_folder + "/" + best, kept).has_value() || Better(run, kept);
    if (!replace) return true;
    if (auto e = WriteAtomically(_folder + "/" + best, bytes)) {
        error = *e;
        return false;
    }
    changes.written.push_back(best);
    return true;
}

}  // namespace Engine::Replay
