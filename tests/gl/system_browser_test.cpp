// The desktop opener: the address reaches the opener program as exactly one
// argument, untouched by any shell, and a program that cannot start or that
// fails is reported as a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "backends/desktop/system_browser.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;

class SystemBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("tp-opener-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    // A stand-in for xdg-open that records its arguments and exits with code.
    std::string FakeOpener(int code) {
        fs::path script = _dir / ("opener-" + std::to_string(code));
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << (_dir / "args").string() << "'\nexit "
                              << code << "\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    // Starts the opener and waits for it to finish; its exit status.
    int OpenAndWait(const std::string& program, const std::string& url, bool& started) {
        std::promise<int> finished;
        started = Desktop::StartOpener(program, url, [&](int status) { finished.set_value(status); });
        return started ? finished.get_future().get() : -2;
    }
    std::string Recorded() {
        std::ifstream in(_dir / "args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path _dir;
};

TEST_F(SystemBrowser, TheAddressIsOneArgumentThatNoShellSees) {
    // Openable addresses may still hold what a shell would act on.
    const std::string urls[] = {
        "https://example.com/privacy",
        "https://example.com/$(touch${IFS}" + (_dir / "pwned").string() + ")",
        "https://example.com/a;touch${IFS}pwned|x&y`id`'\"",
    };
    std::string opener = FakeOpener(0);
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Engine::LogCapture log;
        bool started = false;
        EXPECT_EQ(OpenAndWait(opener, url, started), 0);
        EXPECT_TRUE(started);
        EXPECT_EQ(Recorded(), "1\n" + url + "\n");
        EXPECT_TRUE(log.Contains("Opening " + url + " in the system browser"));
    }
    EXPECT_FALSE(fs::exists(_dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(SystemBrowser, AnOpenerThatCannotStartOrFailsIsAFailure) {
    {
        Engine::LogCapture log;
        bool started = true;
        OpenAndWait((_dir / "no-such-opener").string(), "https://example.com/", started);
        EXPECT_FALSE(started);
        EXPECT_TRUE(log.Contains("Could not open https://example.com/ in the system browser"));
        EXPECT_TRUE(log.Contains("could not be started"));
    }
    Engine::LogCapture log;
    bool started = false;
    EXPECT_EQ(OpenAndWait(FakeOpener(3), "https://example.com/", started), 3);
    EXPECT_TRUE(log.Contains("exited with status 3"));
}

}  // namespace
