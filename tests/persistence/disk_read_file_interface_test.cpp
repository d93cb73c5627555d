// Save files on disk: missing files, whole replacement, and failed writes that keep the
// previous content.
#include "persistence/file/disk_read_file_interface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/log.h"
#include "persistence/store/savable_api.h"
#include "test_files.h"

namespace {

using namespace Template::Scripts::Savable;
using PersistenceTests::Bytes;
using PersistenceTests::TempDir;

// Reads the file without DiskReadFileInterface, so a fault in its reading cannot hide one in its
// writing. A file that can't be opened gives empty bytes.
Bytes ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DiskReadFileInterface, MissingFileReadsAsEmptyWithoutWarning) {
    TempDir dir;
    DiskReadFileInterface disk;
    Engine::LogCapture log;
    EXPECT_TRUE(disk.ReadBytes(dir.File("none.bin")).empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DiskReadFileInterface, WriteReplacesTheWholeContent) {
    TempDir dir;
    DiskReadFileInterface disk;
    const std::string path = dir.File("save.bin");
    // The long content goes first on purpose: writing 3 bytes over 1024 without replacing the file
    // would leave 1021 old 0xAB bytes behind them.
    const Bytes longer(1024, 0xAB);
    const Bytes shorter = {1, 2, 3};

    ASSERT_TRUE(disk.WriteBytes(path, longer));
    EXPECT_EQ(disk.ReadBytes(path), longer);
    ASSERT_TRUE(disk.WriteBytes(path, shorter));
    EXPECT_EQ(ReadRaw(path), shorter);
    // A successful write leaves no temporary file beside the save.
    EXPECT_FALSE(std::filesystem::exists(DiskReadFileInterface::TemporaryPath(path)));
}

TEST(DiskReadFileInterface, FailedWriteKeepsThePreviousFile) {
    TempDir dir;
    DiskReadFileInterface disk;
    const std::string path = dir.File("save.bin");
    const Bytes old = {9, 8, 7};
    ASSERT_TRUE(disk.WriteBytes(path, old));

    // A directory where the temporary file belongs makes the write fail before the rename.
    std::filesystem::create_directory(DiskReadFileInterface::TemporaryPath(path));
    EXPECT_FALSE(disk.WriteBytes(path, Bytes(256, 1)));
    EXPECT_EQ(ReadRaw(path), old);

    // A missing parent folder is reported as a failed write; the folders are not created on the
    // way.
    EXPECT_FALSE(disk.WriteBytes(dir.File("no/such/dir/save.bin"), old));
}

TEST(DiskReadFileInterface, StoreKeepsADamagedDiskFileBesideIt) {
    TempDir dir;
    const std::string path = dir.File("save.bin");
    const Bytes damaged = {0x05, 0x00, 0x01};
    {
        // The inner scope closes the stream, so the bytes have reached the file before the store
        // opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    }
    // Capturing starts before the store exists, so the message is caught whether construction or a
    // later call logs it.
    Engine::LogCapture log;
    SavableAPI store({path}, std::make_shared<DiskReadFileInterface>());
    store.SaveInt(1, 1);
    // The file is read straight after this call with no waiting, so the test relies on Dispose
    // returning only once the pending save is written.
    store.Dispose();
    EXPECT_TRUE(log.Contains(path));
    // The unreadable bytes survive unchanged under the added suffix, while the original path holds
    // the newly written save, 256 bytes instead of the 3 damaged ones.
    EXPECT_EQ(ReadRaw(path + ".damaged"), damaged);
    EXPECT_EQ(ReadRaw(path).size(), 256u);
}

}  // namespace
