// The trace stream: one valid JSON object per event, text escaped, numbers in
// a form that reads back exactly, the frame number from the world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "platform/trace.h"
#include "tests/support/CountingNew.h"

// The one definition of the counting operators in engine_tests.
TP_DEFINE_COUNTING_NEW

namespace {

// Checks the trace stream by reading the text that reaches the sink. The sink is shared by the
// whole process: this fixture installs one that stores lines in _lines and takes it away
// afterwards, while the plain TEST cases set and clear their own. Platform::Trace::Emit runs a
// fill callback against a Writer, and the finished line goes to the sink. Tests that emit
// repeatedly clear _lines first, so that _lines[0] is the line just written. Log text, which has
// its own escaping, is checked here as well.
class TraceLines : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::SetTraceSink([this](std::string_view line) { _lines.emplace_back(line); });
    }
    // The sink captures this, so it has to go before the fixture does, or a later event would
    // write into a dead object.
    void TearDown() override { Engine::SetTraceSink({}); }
    std::vector<std::string> _lines;
};

TEST(Trace, InactiveWithoutSinkSkipsTheFill) {
    Engine::SetTraceSink({});
    EXPECT_FALSE(Platform::Trace::Active());
    bool filled = false;
    // The fields are built inside the callback, so not calling it is what keeps an event cheap
    // while nobody listens.
    Platform::Trace::Emit("scene", [&](Platform::Trace::Writer&) { filled = true; });
    EXPECT_FALSE(filled);
}

TEST_F(TraceLines, TextIsEscapedIntoValidJson) {
    struct Case {
        std::string text;
        std::string written;  // as it appears between the quotes
    };
    // The explicit length 9 keeps the NUL, which would otherwise end the string. Malformed input
    // gives one U+FFFD per bad byte, so the two bytes of the cut sequence become two. The override
    // literal is split after \xae because the e of "exe" would be read as another hex digit.
    const Case cases[] = {
        {"plain", "plain"},
        {"say \"hi\" \\ bye", R"(say \"hi\" \\ bye)"},
        {"line\nnext\ttab\rcr", R"(line\nnext\ttab\rcr)"},
        {std::string("nul\0bell\x07", 9), R"(nul\u0000bell\u0007)"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa6\xb7", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa6\xb7"},  // kept as UTF-8
        {"bad \xff end", "bad \xef\xbf\xbd end"},                                                    // not UTF-8
        {"cut \xe2\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},                    // truncated sequence
        {"long \xc0\xaf", "long \xef\xbf\xbd\xef\xbf\xbd"},                  // overlong '/'
        {"half \xed\xa0\x80", "half \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
        // Valid, but they turn or hide the rest of the line in a viewer.
        {"txt.\xe2\x80\xae"
         "exe",
         R"(txt.\u202eexe)"},                                               // right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9 \xc2\x9b", R"(\u2066x\u2069 \u009b)"},  // isolate, C1 control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        _lines.clear();
        Platform::Trace::Emit("log", [&](Platform::Trace::Writer& w) { w.Field("text", c.text); });
        ASSERT_EQ(_lines.size(), 1u);
        EXPECT_EQ(_lines[0], "{\"frame\":0,\"event\":\"log\",\"text\":\"" + c.written + "\"}");
        // The comparison above only shows the text is as expected; parsing shows that the expected
        // text is itself legal JSON.
        EXPECT_TRUE(nlohmann::json::accept(_lines[0]));
    }
}

// Log lines on stderr: content text with terminal controls or bidirectional
// overrides is shown escaped, never raw; ordinary text stays as it is.
TEST(LogText, ControlAndBidirectionalCharactersAreEscaped) {
    // A control or invalid byte is shown as \xNN, while a decoded code point is shown as <U+NNNN>.
    // U+009B arrives as the two bytes c2 9b and so takes the second form.
    const std::pair<std::string, std::string> cases[] = {
        {"plain caf\xc3\xa9 \xe2\x82\xac", "plain caf\xc3\xa9 \xe2\x82\xac"},
        {"a\x1b[31mred\nnext", "a\\x1B[31mred\\x0Anext"},
        {"txt.\xe2\x80\xae"
         "exe \xe2\x80\x8f \xd8\x9c",
         "txt.<U+202E>exe <U+200F> <U+061C>"},
        {"c1 \xc2\x9b bad \xff", "c1 <U+009B> bad \\xFF"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(Engine::PrintableLogText(text), shown);
}

TEST_F(TraceLines, NumbersReadBackExactly) {
    struct Case {
        double value;
        const char* written;
    };
    const Case cases[] = {
        {1.0, "1.0"},        {0.1, "0.1"},   {-2.5, "-2.5"},     {1e20, "1e+20"},
        {1.5e-7, "1.5e-07"}, {-0.0, "-0.0"}, {5e-324, "5e-324"}, {123456789.0, "123456789.0"},
    };
    for (const Case& c : cases) {
        _lines.clear();
        Platform::Trace::Emit("n", [&](Platform::Trace::Writer& w) { w.Field("v", c.value); });
        ASSERT_EQ(_lines.size(), 1u);
        EXPECT_EQ(_lines[0], std::string("{\"frame\":0,\"event\":\"n\",\"v\":") + c.written + "}");
        // Negative zero compares equal to zero, so for that case only the text comparison above
        // proves that the sign survived.
        EXPECT_EQ(nlohmann::json::parse(_lines[0])["v"].get<double>(), c.value) << c.written;
    }

    _lines.clear();
    // JSON has no NaN or infinity, so both become null. Integers stay without a decimal point,
    // unlike the double 1.0 above, and RawField puts its text in unquoted.
    Platform::Trace::Emit("n", [](Platform::Trace::Writer& w) {
        w.Field("nan", std::nan(""));
        w.Field("inf", -std::numeric_limits<double>::infinity());
        w.Field("min", std::numeric_limits<std::int64_t>::min());
        w.Field("count", 3);
        w.Field("flag", true);
        w.Field("half", 0.5f);
        w.RawField("list", "[1,2]");
    });
    ASSERT_EQ(_lines.size(), 1u);
    EXPECT_EQ(_lines[0],
              "{\"frame\":0,\"event\":\"n\",\"nan\":null,\"inf\":null,\"min\":-9223372036854775808,"
              "\"count\":3,\"flag\":true,\"half\":0.5,\"list\":[1,2]}");
}

TEST_F(TraceLines, FrameNumberComesFromTheWorld) {
    Engine::World world;
    world.RunFrame();
    world.RunFrame();
    Platform::Trace::Emit("tick", [](Platform::Trace::Writer&) {});
    ASSERT_EQ(_lines.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(_lines[0])["frame"], world.FrameCount());
    // Rules out a match at 0, the frame number the other tests see without a world.
    EXPECT_GT(world.FrameCount(), 0);
}

TEST(Trace, EventsDoNotAllocateOnceWarm) {
    std::size_t bytes = 0;
    // Only adds up lengths: storing the lines would allocate and spoil the count.
    Engine::SetTraceSink([&](std::string_view line) { bytes += line.size(); });
    Engine::World world;
    auto emit = [] {
        Platform::Trace::Emit("tooth", [](Platform::Trace::Writer& w) {
            w.Field("name", "Molar \"left\"\n");
            w.Field("health", 0.25);
            w.Field("index", 12);
            w.Field("clean", true);
        });
    };
    // The first event runs outside the counted scope, so that storage set up on first use is not
    // counted.
    emit();
    {
        TestSupport::CountAllocations count;
        for (int i = 0; i < 100; ++i) emit();
        EXPECT_EQ(count.Count(), 0);
    }
    // Without a working sink the fill would be skipped and the zero count would prove nothing.
    EXPECT_GT(bytes, 0u);
    Engine::SetTraceSink({});
}

}  // namespace
