// Arguments of the commands: sizes and positions of the window commands,
// WebSocket messages and channels.
#include <gtest/gtest.h>

#include "builtins.h"
#include "ops.h"

namespace host::plugins::detail {
namespace {

// Plain and "Logical" sizes are taken as they are, while "Physical" sizes are divided by the
// scale: 640/2 = 320 and 300/1.5 = 200. The tagged form {"Logical": {...}} is accepted as well. A
// string width, a missing height, an unknown type or an array is refused.
TEST(PluginsWindowArguments, SizesInEveryForm) {
  struct Case {
    nlohmann::json value;
    double scale;
    std::optional<std::pair<double, double>> expected;
  };
  const std::vector<Case> cases = {
      {{{"width", 640}, {"height", 480}}, 2, std::pair{640.0, 480.0}},
      {{{"type", "Logical"}, {"width", 640}, {"height", 480}}, 2, std::pair{640.0, 480.0}},
      {{{"type", "Physical"}, {"width", 640}, {"height", 480}}, 2, std::pair{320.0, 240.0}},
      {{{"Logical", {{"width", 10.5}, {"height", 20}}}}, 1, std::pair{10.5, 20.0}},
      {{{"Physical", {{"width", 300}, {"height", 150}}}}, 1.5, std::pair{200.0, 100.0}},
      {{{"width", "640"}, {"height", 480}}, 1, std::nullopt},
      {{{"width", 640}}, 1, std::nullopt},
      {{{"type", "Inches"}, {"width", 1}, {"height", 1}}, 1, std::nullopt},
      {nlohmann::json::array({640, 480}), 1, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = logical_pair(c.value, "width", "height", c.scale);
    ASSERT_EQ(r.ok(), c.expected.has_value()) << c.value.dump();
    if (r) {
      EXPECT_DOUBLE_EQ(r->a, c.expected->first) << c.value.dump();
      EXPECT_DOUBLE_EQ(r->b, c.expected->second) << c.value.dump();
    }
  }
}

// Each case has to survive the round trip from the page and back to the page unchanged. The Binary
// list {0, 255, 7} becomes the three raw bytes.
TEST(PluginsWebSocketArguments, MessagesBothWays) {
  using Kind = korvo::net::WsMessage::Kind;
  struct Case {
    nlohmann::json page;
    Kind kind;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {{{"type", "Text"}, {"data", "hi"}}, Kind::text, "hi"},
      {{{"type", "Binary"}, {"data", {0, 255, 7}}}, Kind::binary, std::string("\0\xff\x07", 3)},
      {{{"type", "Ping"}, {"data", {1}}}, Kind::ping, "\x01"},
  };
  for (const auto& c : cases) {
    auto m = ws_message_from_page(c.page);
    ASSERT_TRUE(m.ok()) << c.page.dump() << ": " << m.error();
    EXPECT_EQ(m->kind, c.kind);
    EXPECT_EQ(m->payload, c.payload);
    EXPECT_EQ(ws_message_to_page(*m), c.page);
  }
  // A close frame carries its code and reason both ways.
  auto close = ws_message_from_page({{"type", "Close"}, {"data", {{"code", 1000}, {"reason", "bye"}}}});
  ASSERT_TRUE(close.ok());
  ASSERT_TRUE(close->close.has_value());
  EXPECT_EQ(close->close->code, 1000);
  EXPECT_EQ(ws_message_to_page(*close), nlohmann::json({{"type", "Close"}, {"data", {{"code", 1000}, {"reason", "bye"}}}}));
  // Refused inputs: a non-string Text, a byte of 256, an unknown type, a bare string and a close
  // code above 65535.
  for (const auto& bad : {nlohmann::json{{"type", "Text"}, {"data", 1}}, nlohmann::json{{"type", "Binary"}, {"data", {256}}},
                                   nlohmann::json{{"type", "Blob"}}, nlohmann::json("hi"),
                          nlohmann::json{{"type", "Close"}, {"data", {{"code", 70000}}}}}) {
    EXPECT_FALSE(ws_message_from_page(bad).ok()) << bad.dump();
  }
}

// A digit-only suffix comes back as a number and any other suffix as text. An empty suffix, a
// missing prefix or a non-string input is refused.
TEST(PluginsWebSocketArguments, ChannelIds) {
  EXPECT_EQ(*channel_id("__CHANNEL__:12"), nlohmann::json(12));
  EXPECT_EQ(*channel_id("__CHANNEL__:m3"), nlohmann::json("m3"));
  for (const auto& bad : {nlohmann::json("__CHANNEL__:"), nlohmann::json("12"), nlohmann::json(12)}) {
    EXPECT_FALSE(channel_id(bad).ok()) << bad.dump();
  }
}

}  // namespace
}  // namespace host::plugins::detail
