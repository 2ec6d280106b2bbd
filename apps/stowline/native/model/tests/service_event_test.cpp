/*
 * Tests relay_event_for_text, which turns one text frame from the service into the event sent to
 * the windows, or drops it. JSON with a string processId becomes a progress event with its values
 * read from payload. Otherwise, JSON with a non-null starter becomes a progress event read from
 * the top level. Any other JSON goes out unchanged as a server-log string. Text that does not
 * parse is kept as a server-log line only when it contains the case-sensitive "[SVR_LOG]" marker.
 */
#include "model/service_event.h"

#include <gtest/gtest.h>

namespace stowline {
namespace {

struct FrameCase {
  std::string text;
  std::optional<std::string> event;  // nothing: the frame is dropped
  std::string payload;               // the payload's JSON text as the windows get it
};

class RelayEventTest : public testing::TestWithParam<FrameCase> {};

// The payload is compared as dumped text, so the sorted key order and the number forms are part of
// each expectation.
TEST_P(RelayEventTest, TurnsServiceTextIntoUiEvent) {
  const FrameCase& c = GetParam();
  auto got = relay_event_for_text(c.text);
  if (!c.event) {
    EXPECT_FALSE(got.has_value()) << c.text;
    return;
  }
  ASSERT_TRUE(got.has_value()) << c.text;
  EXPECT_EQ(got->name, *c.event) << c.text;
  EXPECT_EQ(got->payload.dump(), c.payload) << c.text;
}

// In form A, progress is kept only as a non-negative integer that fits in 64 unsigned bits, and
// max_progress only as an integer metrics.totalSteps. Values such as 40.5, -1, "40" or one past
// the 64-bit maximum fall back to 0 and 100. Overly deep nesting, trailing bytes and a leading
// byte-order mark all count as unparsed, so only the marker can keep such a frame.
INSTANTIATE_TEST_SUITE_P(
    Frames, RelayEventTest,
    testing::Values(
        // form A
        FrameCase{R"({"processId":"p1","payload":{"progress":40,"metrics":{"totalSteps":200}}})", "progress",
             R"({"max_progress":200,"process_id":"p1","progress":40})"},
        FrameCase{R"({"processId":"p1"})", "progress", R"({"max_progress":100,"process_id":"p1","progress":0})"},
        FrameCase{R"({"processId":"p1","payload":{"progress":40.5,"metrics":{"totalSteps":1e2}}})", "progress",
             R"({"max_progress":100,"process_id":"p1","progress":0})"},
        FrameCase{R"({"processId":"p1","payload":{"progress":-1,"metrics":[200]}})", "progress",
             R"({"max_progress":100,"process_id":"p1","progress":0})"},
        FrameCase{R"({"processId":"p1","payload":{"progress":"40"}})", "progress",
             R"({"max_progress":100,"process_id":"p1","progress":0})"},
        FrameCase{R"({"processId":"p","payload":{"progress":18446744073709551615}})", "progress",
             R"({"max_progress":100,"process_id":"p","progress":18446744073709551615})"},
        FrameCase{R"({"processId":"p","payload":{"progress":18446744073709551616}})", "progress",
             R"({"max_progress":100,"process_id":"p","progress":0})"},
        // form B, also when processId is there but not a text
        FrameCase{R"({"processId":7,"starter":"x","progress":3,"maxProgress":9})", "progress",
             R"({"max_progress":9,"process_id":"","progress":3,"starter":"x"})"},
        FrameCase{R"({"starter":"sdk"})", "progress",
             R"({"max_progress":100,"process_id":"","progress":0,"starter":"sdk"})"},
        // everything else that is JSON goes out as a log line, unchanged
        FrameCase{R"({"kind":"other"})", "server-log", R"("{\"kind\":\"other\"}")"},
        FrameCase{R"({"starter":null})", "server-log", R"("{\"starter\":null}")"},
        FrameCase{"[1, 2]", "server-log", R"("[1, 2]")"},
        FrameCase{" 42 ", "server-log", R"(" 42 ")"},
        FrameCase{R"("mentions [SVR_LOG] inside")", "server-log", R"("\"mentions [SVR_LOG] inside\"")"},
        // not JSON: only a log line is kept
        FrameCase{"[SVR_LOG] [INFO] service started", "server-log", R"("[SVR_LOG] [INFO] service started")"},
        FrameCase{"before [SVR_LOG] [WARN] x", "server-log", R"("before [SVR_LOG] [WARN] x")"},
        FrameCase{"hello", std::nullopt, ""},
        FrameCase{"", std::nullopt, ""},
        FrameCase{"[svr_log] lower case", std::nullopt, ""},
        // read as every outside text is: too deep, something after the value, a byte-order mark
        FrameCase{std::string(200, '[') + std::string(200, ']'), std::nullopt, ""},
        FrameCase{std::string(16 << 20, '['), std::nullopt, ""},
        FrameCase{std::string(200, '[') + "\"[SVR_LOG] x\"" + std::string(200, ']'), "server-log",
             "\"" + std::string(200, '[') + "\\\"[SVR_LOG] x\\\"" + std::string(200, ']') + "\""},
        FrameCase{std::string("123\0", 4), std::nullopt, ""},
        FrameCase{"\xEF\xBB\xBF{\"processId\":\"p1\"}", std::nullopt, ""}));

}  // namespace
}  // namespace stowline
