#pragma once
// What the integration tests share: a fresh temporary folder per test, and
// running the `toothpaste` executable with its standard output captured.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

// A test with a folder of its own under the system's temporary folder,
// removed again afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        const char* suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        _dir = std::filesystem::temp_directory_path() /
               ("tp-" + std::string(suite) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    std::filesystem::path _dir;
};

struct ProgramResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// One shell word, whatever the text holds.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line; its standard error goes through errFile.
inline ProgramResult RunCommand(std::string cmd, const std::filesystem::path& errFile) {
    cmd += " 2>" + ShellQuote(errFile.string());
    ProgramResult r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    std::ostringstream s;
    s << err.rdbuf();
    r.err = s.str();
    return r;
}

// Runs the runner with these arguments; its standard error goes through
// errFile.
inline ProgramResult RunRunner(const std::vector<std::string>& args, const std::filesystem::path& errFile) {
    std::string cmd = ShellQuote(TP_RUNNER);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    return RunCommand(cmd, errFile);
}

}  // namespace TestSupport
