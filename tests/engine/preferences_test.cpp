// The preferences store: values survive a restart, every change is written
// whole, a damaged file is kept aside and never overwritten, a failed write
// keeps the value and is retried.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/log.h"
#include "engine/preferences.h"
#include "platform/preferences.h"
#include "tests/support/CountingNew.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Platform::LogLevel;
namespace Prefs = Platform::Preferences;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class PreferencesFile : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        _dir = fs::temp_directory_path() / ("tp-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        _file = _dir / "prefs.json";
    }
    void TearDown() override {
        Engine::Preferences::Reset();
        fs::remove_all(_dir);
    }
    fs::path _dir;
    fs::path _file;
};

TEST_F(PreferencesFile, ValuesSurviveReopeningTheFile) {
    Engine::LogCapture log;
    EXPECT_TRUE(Engine::Preferences::Open(_file.string()));  // first run: no file yet
    EXPECT_FALSE(Prefs::HasKey("CurrentScene"));
    EXPECT_EQ(Prefs::GetInt("CurrentScene", 3), 3);

    Prefs::SetInt("CurrentScene", 2);
    Prefs::SetInt("PlayerMoney", std::numeric_limits<std::int32_t>::max());
    Prefs::SetInt("Debt", std::numeric_limits<std::int32_t>::min());
    Prefs::SetInt("quote\"and\\slash \xc3\xa9", -1);
    Prefs::SetInt("CurrentScene", 4);

    auto doc = nlohmann::json::parse(ReadAll(_file));
    EXPECT_EQ(doc["format"], "toothpaste-prefs");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["values"]["CurrentScene"], 4);
    EXPECT_FALSE(fs::exists(_dir / "prefs.json.tmp"));

    Engine::Preferences::Reset();
    EXPECT_FALSE(Prefs::HasKey("CurrentScene"));
    EXPECT_TRUE(Engine::Preferences::Open(_file.string()));
    EXPECT_EQ(Prefs::GetInt("CurrentScene"), 4);
    EXPECT_EQ(Prefs::GetInt("PlayerMoney"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(Prefs::GetInt("Debt"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Prefs::GetInt("quote\"and\\slash \xc3\xa9"), -1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PreferencesFile, InMemoryStoreWritesNothing) {
    EXPECT_TRUE(Engine::Preferences::Open(""));
    Prefs::SetInt("Haptic", 1);
    EXPECT_TRUE(Prefs::HasKey("Haptic"));
    EXPECT_EQ(Prefs::GetInt("Haptic"), 1);
    EXPECT_TRUE(fs::is_empty(_dir));
}

TEST_F(PreferencesFile, ReadingDoesNotAllocate) {
    Engine::Preferences::Open("");
    Prefs::SetInt("Haptic", 1);
    TestSupport::CountAllocations count;
    EXPECT_EQ(Prefs::GetInt("Haptic"), 1);
    EXPECT_TRUE(Prefs::HasKey("Haptic"));
    EXPECT_FALSE(Prefs::HasKey("a key long enough to defeat any small-string buffer"));
    EXPECT_EQ(count.Count(), 0);
}

TEST_F(PreferencesFile, UnchangedValueIsNotWrittenAgain) {
    Engine::Preferences::Open(_file.string());
    Prefs::SetInt("Haptic", 1);
    fs::remove(_file);
    Prefs::SetInt("Haptic", 1);
    EXPECT_FALSE(fs::exists(_file));
    Prefs::SetInt("Haptic", 0);
    EXPECT_TRUE(fs::exists(_file));
}

TEST_F(PreferencesFile, DamagedFileStartsFromDefaultsAndIsKeptAside) {
    const std::string cases[] = {
        "",                                                                            // empty
        R"({"format":"toothpaste-prefs","version":1,"values":{"CurrentScene":)",       // truncated
        "\x00\x01garbage\xff"s,                                                        // not text
        R"([1,2,3])",                                                                  // not an object
        R"({"format":"other","version":1,"values":{}})",                               // someone else's
        R"({"format":"toothpaste-prefs","version":2,"values":{}})",                    // unknown version
        R"({"format":"toothpaste-prefs","values":{}})",                                // no version
        R"({"format":"toothpaste-prefs","version":1,"values":[]})",                    // values not an object
        R"({"format":"toothpaste-prefs","version":1,"values":{"CurrentScene":"2"}})",  // text value
        R"({"format":"toothpaste-prefs","version":1,"values":{"CurrentScene":1.5}})",  // fraction
        R"({"format":"toothpaste-prefs","version":1,"values":{"A":2147483648}})",      // past int32
        R"({"format":"toothpaste-prefs","version":1,"values":{"A":-2147483649}})",
        R"({"format":"toothpaste-prefs","version":1,"values":{"A":null}})",
        // Numbers past a double: the library reports these as out of range,
        // not as a parse error, and an uncaught one would end the start.
        R"({"format":"toothpaste-prefs","version":1,"values":{"PlayerMoney":1e400}})",
        R"({"format":"toothpaste-prefs","version":1,"values":{"PlayerMoney":)" + std::string(400, '9') + "}}",
        // Whatever follows a NUL byte would be ignored by the library.
        R"({"format":"toothpaste-prefs","version":1,"values":{}})"s + '\0' + "garbage",
        std::string(100000, '[') + std::string(100000, ']'),  // refused while reading, not after
    };
    for (const std::string& damaged : cases) {
        SCOPED_TRACE(damaged);
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        WriteAll(_file, damaged);

        Engine::LogCapture log;
        EXPECT_FALSE(Engine::Preferences::Open(_file.string()));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
        EXPECT_NE(log.Lines()[0].text.find(_file.string()), std::string::npos);
        EXPECT_EQ(Prefs::GetInt("CurrentScene", 7), 7);

        fs::path backup = _dir / "prefs.json.damaged-1";
        ASSERT_TRUE(fs::exists(backup));
        EXPECT_EQ(ReadAll(backup), damaged);

        // Play goes on and saves a fresh file; the backup stays as it was.
        Prefs::SetInt("CurrentScene", 1);
        EXPECT_EQ(nlohmann::json::parse(ReadAll(_file))["values"]["CurrentScene"], 1);
        EXPECT_EQ(ReadAll(backup), damaged);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

TEST_F(PreferencesFile, EachDamagedFileGetsItsOwnBackup) {
    WriteAll(_file, "first");
    WriteAll(_dir / "prefs.json.damaged-1", "older");
    Engine::LogCapture log;
    Engine::Preferences::Open(_file.string());
    EXPECT_EQ(ReadAll(_dir / "prefs.json.damaged-1"), "older");
    EXPECT_EQ(ReadAll(_dir / "prefs.json.damaged-2"), "first");
}

TEST_F(PreferencesFile, FailedWriteKeepsTheValueAndRetriesOnTheNextChange) {
    fs::path missingDir = _dir / "not-yet";
    fs::path file = missingDir / "prefs.json";
    Engine::LogCapture log;
    Engine::Preferences::Open(file.string());

    Prefs::SetInt("PlayerMoney", 50);
    EXPECT_EQ(Prefs::GetInt("PlayerMoney"), 50);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(file.string()));

    // The folder comes back (space freed, card remounted): the next change
    // writes every value, including the one that failed.
    fs::create_directories(missingDir);
    Prefs::SetInt("Haptic", 1);
    auto values = nlohmann::json::parse(ReadAll(file))["values"];
    EXPECT_EQ(values["PlayerMoney"], 50);
    EXPECT_EQ(values["Haptic"], 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// Another game holds the folder: this one reads the values, plays on them,
// and neither writes nor moves anything aside, even a file it finds damaged.
TEST_F(PreferencesFile, SecondGameOnTheSameFilePlaysOnACopy) {
    WriteAll(_file, R"({"format":"toothpaste-prefs","version":1,"values":{"PlayerMoney":100}})");
    int other = ::open((_file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const std::string saved = ReadAll(_file);
    {
        Engine::LogCapture log;
        EXPECT_TRUE(Engine::Preferences::Open(_file.string()));
        EXPECT_TRUE(Engine::Preferences::Shared());
        EXPECT_TRUE(log.Contains("already running"));
        EXPECT_EQ(Prefs::GetInt("PlayerMoney"), 100);
        Prefs::SetInt("PlayerMoney", 5);
        EXPECT_EQ(Prefs::GetInt("PlayerMoney"), 5);
        EXPECT_EQ(ReadAll(_file), saved);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);

        WriteAll(_file, "{damaged");
        Engine::Preferences::Open(_file.string());
        EXPECT_EQ(ReadAll(_file), "{damaged");
        EXPECT_FALSE(fs::exists(_dir / "prefs.json.damaged-1"));
    }
    // The other game ends: the next start owns the file again.
    ::close(other);
    WriteAll(_file, saved);
    Engine::LogCapture log;
    EXPECT_TRUE(Engine::Preferences::Open(_file.string()));
    EXPECT_FALSE(Engine::Preferences::Shared());
    Prefs::SetInt("PlayerMoney", 7);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(_file))["values"]["PlayerMoney"], 7);
    EXPECT_TRUE(log.Lines().empty());
}

// The reader takes files up to 1 MiB: a compact one near that, which an
// indented rewrite would take past it, is saved in a form the next start
// reads, with the value just changed in it.
TEST_F(PreferencesFile, WhatTheGameSavesTheNextStartReads) {
    nlohmann::json values = nlohmann::json::object();
    // Each value "keyN":N, is some 16 bytes.
    for (int i = 0; i < 62000; ++i) values["key" + std::to_string(i)] = i;
    std::string compact = nlohmann::json{{"format", "toothpaste-prefs"}, {"version", 1}, {"values", values}}.dump();
    ASSERT_LE(compact.size(), 1u << 20);
    WriteAll(_file, compact);
    Engine::LogCapture log;
    EXPECT_TRUE(Engine::Preferences::Open(_file.string()));
    Prefs::SetInt("key1", 123456);
    EXPECT_LE(fs::file_size(_file), 1u << 20);
    EXPECT_TRUE(Engine::Preferences::Open(_file.string()));
    EXPECT_EQ(Prefs::GetInt("key1"), 123456);
    EXPECT_EQ(Prefs::GetInt("key7"), 7);
    EXPECT_TRUE(log.Lines().empty());
    // One value more than fits: the save is refused, named, and the file is
    // left as the reader took it.
    const std::string before = ReadAll(_file);
    Prefs::SetInt("a key long enough to take the file past its limit: " + std::string(20000, 'x'), 1);
    EXPECT_TRUE(log.Contains("more than the 1 MiB a preferences file may hold"));
    EXPECT_EQ(ReadAll(_file), before);
}

// Whatever is at the lock's path (a folder, a FIFO, a symlink), the first
// game saves and a second one, started while it runs, saves nothing.
TEST_F(PreferencesFile, TheLockHoldsWhateverIsAtItsPath) {
    const fs::path lock = _file.string() + ".lock";
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a folder", [&] { fs::create_directory(lock); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }},
        {"a symlink", [&] { fs::create_symlink(_dir / "elsewhere", lock); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(lock);
        fs::remove(_dir / "elsewhere");
        make();
        WriteAll(_file, R"({"format":"toothpaste-prefs","version":1,"values":{"PlayerMoney":100}})");
        // The first game: opens, saves, and holds the folder until told to end.
        int started[2], end[2];
        ASSERT_EQ(::pipe(started), 0);
        ASSERT_EQ(::pipe(end), 0);
        pid_t first = ::fork();
        if (first == 0) {
            Engine::LogCapture quiet;
            Engine::Preferences::Open(_file.string());
            Prefs::SetInt("PlayerMoney", 200);
            char c = Engine::Preferences::Shared() ? 'S' : 'O';
            if (::write(started[1], &c, 1) != 1 || ::read(end[0], &c, 1) < 0) ::_exit(1);
            ::_exit(0);
        }
        char c = 0;
        ASSERT_EQ(::read(started[0], &c, 1), 1);
        EXPECT_EQ(c, 'O');  // the first game owns the file
        {
            Engine::LogCapture log;
            Engine::Preferences::Open(_file.string());
            EXPECT_TRUE(Engine::Preferences::Shared());
            EXPECT_TRUE(log.Contains("already running"));
            EXPECT_TRUE(log.Contains(lock.string() + "\" cannot be the lock")) << log.Lines()[0].text;
            EXPECT_EQ(Prefs::GetInt("PlayerMoney"), 200);
            Prefs::SetInt("PlayerMoney", 5);
        }
        EXPECT_EQ(nlohmann::json::parse(ReadAll(_file))["values"]["PlayerMoney"], 200);
        ASSERT_EQ(::write(end[1], "x", 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(first, &status, 0), first);
        for (int fd : {started[0], started[1], end[0], end[1]}) ::close(fd);
        // It has ended: the next game saves.
        Engine::Preferences::Open(_file.string());
        EXPECT_FALSE(Engine::Preferences::Shared());
        Prefs::SetInt("PlayerMoney", 7);
        EXPECT_EQ(nlohmann::json::parse(ReadAll(_file))["values"]["PlayerMoney"], 7);
        Engine::Preferences::Reset();
        EXPECT_FALSE(fs::exists(_dir / "elsewhere"));
    }
}

// Several games starting, saving and quitting on one folder at once, and a
// reader watching the file: every save of whichever game holds the file
// succeeds, the file is never seen empty or half-written, no game finds it
// damaged, and no temporary file is left. Each party is its own process, as
// real games are.
TEST_F(PreferencesFile, ConcurrentGamesOnOneFolderNeverDamageTheFile) {
    constexpr int kGames = 6, kRounds = 30, kSavesPerRound = 5;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    auto spawn = [&](auto body) {
        pid_t pid = ::fork();
        if (pid == 0) {
            char c;
            ::close(go[1]);
            if (::read(go[0], &c, 1) < 0) ::_exit(99);  // start together
            ::_exit(body());
        }
        return pid;
    };
    std::vector<pid_t> games;
    for (int g = 0; g < kGames; ++g)
        games.push_back(spawn([&, g] {
            Engine::LogCapture log;
            for (int round = 0; round < kRounds; ++round) {
                if (!Engine::Preferences::Open(_file.string())) return 1;  // found damaged
                bool owner = !Engine::Preferences::Shared();
                for (int i = 0; i < kSavesPerRound; ++i) Prefs::SetInt("PlayerMoney", g * 1000 + round * 10 + i);
                if (owner && log.Contains("could not save")) return 2;
                Engine::Preferences::Reset();
            }
            return 0;
        }));
    pid_t reader = spawn([&] {
        for (int i = 0; i < 3000; ++i) {
            std::ifstream in(_file, std::ios::binary);
            if (!in) continue;  // not written yet
            std::ostringstream text;
            text << in.rdbuf();
            auto doc = nlohmann::json::parse(text.str(), nullptr, false);
            if (doc.is_discarded() || !doc["values"]["PlayerMoney"].is_number_integer()) return 3;
        }
        return 0;
    });
    ::close(go[0]);
    ::close(go[1]);  // everyone starts
    for (pid_t pid : games) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game failed with " << status;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader saw a broken file: " << status;

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(_dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"prefs.json", "prefs.json.lock"}));
    auto last = nlohmann::json::parse(ReadAll(_file))["values"]["PlayerMoney"].get<int>();
    EXPECT_EQ(last % 10, kSavesPerRound - 1);  // the last save of some round, whole
}

// A FIFO, or a symlink to one, named like the file must not hold the start:
// it is refused at once, named, left alone, and nothing is saved over it.
TEST_F(PreferencesFile, NonRegularFileIsRefusedWithoutBlocking) {
    fs::path fifo = _dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (bool viaSymlink : {false, true}) {
        SCOPED_TRACE(viaSymlink);
        fs::remove(_file);
        if (viaSymlink)
            fs::create_symlink(fifo, _file);
        else
            ASSERT_EQ(::mkfifo(_file.c_str(), 0644), 0);
        Engine::LogCapture log;
        EXPECT_FALSE(Engine::Preferences::Open(_file.string()));
        EXPECT_TRUE(log.Contains("\"" + _file.string() + "\": not a regular file (a FIFO)")) << log.Lines()[0].text;
        Prefs::SetInt("PlayerMoney", 1);
        EXPECT_EQ(viaSymlink ? fs::is_symlink(_file) : fs::is_fifo(_file), true);
    }
    fs::remove(_file);
    fs::create_directories(_file);  // a folder in its place
    Engine::LogCapture log;
    EXPECT_FALSE(Engine::Preferences::Open(_file.string()));
    EXPECT_TRUE(log.Contains("not a regular file (a folder)"));
}

// Temporary files have names of their own: a folder named prefs.json.tmp
// does not make saving fail, and a failed save names what failed.
TEST_F(PreferencesFile, SavingIgnoresOldTemporaryNameAndNamesWhatFailed) {
    fs::create_directories(_dir / "prefs.json.tmp");
    Engine::LogCapture log;
    Engine::Preferences::Open(_file.string());
    Prefs::SetInt("PlayerMoney", 3);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(_file))["values"]["PlayerMoney"], 3);
    EXPECT_TRUE(log.Lines().empty());

    fs::remove(_file);
    fs::create_directories(_file / "inside");  // the file itself cannot be replaced
    Prefs::SetInt("PlayerMoney", 4);
    EXPECT_TRUE(log.Contains("cannot replace \"" + _file.string() + "\""));
    for (const auto& e : fs::directory_iterator(_dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
