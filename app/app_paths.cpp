#include "app/app_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace AppPaths {
namespace {

bool IsDirectory(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

// An environment variable, only if it holds an absolute path: a relative one
// would make the folder depend on where the game was started from.
std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    return value;
}

}  // namespace

std::string DefaultContentDir(std::vector<std::string>& tried) {
    std::filesystem::path compiled = TP_DEFAULT_CONTENT_DIR;
    tried.push_back(compiled.string());
    if (IsDirectory(compiled)) return compiled.string();
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path beside = exe.parent_path() / "content";
        tried.push_back(beside.string());
        if (IsDirectory(beside)) return beside.string();
    }
    return {};
}

std::string DefaultDataDir() {
    if (std::string xdg = AbsoluteEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg + "/toothpaste";
    if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home + "/.local/share/toothpaste";
    return {};
}

}  // namespace AppPaths
