// The attribution SDK stand-in records its start-up and never shows the app
// token in clear, neither in the log nor in the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attribution_sdk.h"
#include "engine/log.h"
#include "engine/state.h"
#include "engine/trace.h"
#include "platform/attribution_sdk.h"

namespace {

using Platform::Attribution::Config;
using Platform::Attribution::Environment;
using Platform::Attribution::LogLevel;

class AttributionSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::State::Current().Reset();
        Engine::SetTraceSink([this](std::string_view line) { trace.emplace_back(line); });
    }
    void TearDown() override { Engine::SetTraceSink({}); }
    std::vector<std::string> trace;
};

TEST_F(AttributionSdkTest, StartRecordsTheConfigurationAndLogsNoToken) {
    const std::string token = "abcd1234efgh5678";
    // The third value is allowSuppressLogLevel, as the check on the record below shows.
    Config config{token, Environment::Production, true};
    config.logLevel = LogLevel::Info;
    config.sendInBackground = true;
    Engine::LogCapture log;
    Platform::Attribution::Start(config);

    const auto& record = Engine::AttributionRecord::Get();
    EXPECT_EQ(record.startCalls, 1);
    EXPECT_EQ(record.config.appToken, token);
    EXPECT_EQ(record.config.environment, Environment::Production);
    EXPECT_EQ(record.config.logLevel, LogLevel::Info);
    EXPECT_TRUE(record.config.allowSuppressLogLevel);
    EXPECT_TRUE(record.config.sendInBackground);

    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Platform::LogLevel::Info);
    const std::string& line = log.Lines()[0].text;
    EXPECT_NE(line.find("production"), std::string::npos) << line;
    EXPECT_NE(line.find("stand-in"), std::string::npos) << line;
    EXPECT_NE(line.find("neither sends anything"), std::string::npos) << line;
    // The three escaped bytes are the UTF-8 ellipsis. The literal is split because a hex escape
    // takes in all hex digits that follow, and "78" would become part of it.
    EXPECT_NE(line.find("ab\xe2\x80\xa6"
                        "78"),
              std::string::npos)
        << line;
    // No run of three characters of the token's inside is shown.
    for (std::size_t i = 1; i + 3 < token.size(); ++i)
        EXPECT_EQ(line.find(token.substr(i, 3)), std::string::npos) << line;

    std::vector<std::string> starts;
    for (const auto& t : trace)
        if (t.find("\"event\":\"attribution_start\"") != std::string::npos) starts.push_back(t);
    ASSERT_EQ(starts.size(), 1u);
    // No frame is run in this test, hence frame 0. Comparing the whole line also proves that no
    // token field is in it.
    EXPECT_EQ(starts[0],
              "{\"frame\":0,\"event\":\"attribution_start\",\"environment\":\"production\",\"logLevel\":\"info\","
              "\"sendInBackground\":true}");
}

TEST_F(AttributionSdkTest, SecretsShowAtMostTheirEnds) {
    struct Case {
        const char* secret;
        const char* shown;
    };
    // Eight characters is the shortest secret whose ends are shown, with four of them left out. At
    // seven or fewer nothing is shown, so "ab" does not appear as its own two ends.
    const Case cases[] = {
        {"abcdefgh", "ab\xe2\x80\xa6gh"},
        {"abcdefg", "(hidden)"},
        {"ab", "(hidden)"},
        {"", "(hidden)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Engine::MaskSecret(c.secret), c.shown) << c.secret;
}

TEST_F(AttributionSdkTest, StartWithoutATokenWarns) {
    Engine::LogCapture log;
    Platform::Attribution::Start(Config{"", Environment::Production, true});
    EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 1);
    // A missing token brings a warning but does not stop the start from being recorded.
    EXPECT_EQ(Engine::AttributionRecord::Get().startCalls, 1);
}

}  // namespace
