// A process killed in the middle of rewriting its save file leaves one complete state on
// disk, never a mix of two, a cut file or an empty one.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "kill_test_state.h"
#include "persistence/file/disk_read_file_interface.h"
#include "persistence/file/save_file_format.h"
#include "test_files.h"

extern char** environ;

namespace {

using namespace Template::Scripts::Savable;
using PersistenceTests::KillTestState;
using PersistenceTests::TempDir;

// The state whose bytes the file holds, or -1 when it holds none of them.
std::int64_t StateOnDisk(const std::vector<std::uint8_t>& bytes) {
    DataSource record;
    const auto report = SaveFileFormat::Decode(bytes, record);
    if (report.EndedEarly || record.CountUInts != 1) return -1;
    const std::uint32_t k = (*record.UInts)[0];
    return KillTestState(k) == bytes ? static_cast<std::int64_t>(k) : -1;
}

TEST(KillDuringWrite, FileAlwaysHoldsOneCompleteState) {
    TempDir dir;
    const std::string path = dir.File("save.bin");
    DiskReadFileInterface disk;
    ASSERT_TRUE(disk.WriteBytes(path, KillTestState(0)));

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicroseconds(0, 5'000);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        char* argv[] = {const_cast<char*>(TP_KILL_WRITER), const_cast<char*>(path.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, TP_KILL_WRITER, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        ASSERT_EQ(spawned, 0);

        // Kill it at a random moment after its first complete write, while it keeps writing.
        char signal = 0;
        const bool started = read(ready[0], &signal, 1) == 1;
        close(ready[0]);
        if (started) std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "the writer exited before its first write";

        const std::int64_t state = StateOnDisk(disk.ReadBytes(path));
        ASSERT_GE(state, 1) << "the file holds no complete state";
    }
}

}  // namespace
