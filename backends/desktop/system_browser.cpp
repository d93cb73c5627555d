#include "backends/desktop/system_browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/log.h"

extern char** environ;

namespace Desktop {

bool StartOpener(const std::string& program, std::string_view url, std::function<void(int status)> done) {
    std::string address(url);
    // One argument vector, as exec takes it: the address is never parsed by
    // a shell, whatever characters it holds.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), address.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener reads nothing of ours; a browser it starts may outlive us.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int error = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Platform::Log::Error("Could not open " + address + " in the system browser: " + program +
                             " could not be started (" + std::strerror(error) + ")");
        return false;
    }
    Platform::Log::Info("Opening " + address + " in the system browser");
    // xdg-open returns once the browser has the address, or at once with an
    // error; a terminal browser it falls back to may take longer, so the
    // game never waits for it.
    std::thread([pid, program, address, done = std::move(done)] {
        int raw = 0;
        pid_t got;
        do got = ::waitpid(pid, &raw, 0);
        while (got < 0 && errno == EINTR);
        int status = got == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (status != 0)
            Platform::Log::Error(
                "Could not open " + address + " in the system browser: " + program +
                (status < 0 ? std::string(" did not finish") : " exited with status " + std::to_string(status)));
        if (done) done(status);
    }).detach();
    return true;
}

bool OpenInSystemBrowser(std::string_view url) { return StartOpener("xdg-open", url); }

}  // namespace Desktop
