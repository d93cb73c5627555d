// Child process of the kill test: rewrites the save file given as its argument with
// state 1, 2, 3, ... until it is killed, and tells its parent through standard output
// when the first write is complete.
#include <cstdint>
#include <cstdio>

#include <unistd.h>

#include "kill_test_state.h"
#include "persistence/file/disk_read_file_interface.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SAVE_FILE\n", argv[0]);
        return 2;
    }
    Template::Scripts::Savable::DiskReadFileInterface disk;
    if (!disk.WriteBytes(argv[1], PersistenceTests::KillTestState(1))) return 1;
    if (::write(STDOUT_FILENO, "w", 1) != 1) return 1;
    for (std::uint32_t k = 2;; ++k) disk.WriteBytes(argv[1], PersistenceTests::KillTestState(k));
}
