// Answers and event payloads written by the caller: sent byte for byte when
// they are one JSON value, refused otherwise. No window is needed: the
// invocation's reply slot keeps the envelope the page would receive.
#include <gtest/gtest.h>

#include "core.h"

namespace {

using host::RawJson;

struct Case {
  std::string raw;
  std::string envelope;  // what the page receives as the answer
};

const std::string kInvalid = R"({"e":"Command raw answered with invalid JSON","ok":false})";

const Case kCases[] = {
    {R"({"b":1,"a":2})", R"({"ok":true,"v":{"b":1,"a":2}})"},  // the writer's key order stays
    {R"([{"z":null,"y":"\u00e9"}])", R"({"ok":true,"v":[{"z":null,"y":"\u00e9"}]})"},
    {" \"text\"\n", "{\"ok\":true,\"v\": \"text\"\n}"},
    {"0", R"({"ok":true,"v":0})"},
    {"", kInvalid},
    {"{\"a\":1", kInvalid},
    {R"({"a":1} {"b":2})", kInvalid},
    // Would end the value early and smuggle a second member into the envelope.
    {R"(1,"e":"x")", kInvalid},
    {"{\"a\":\"\xff\"}", kInvalid},  // not UTF-8
    {"{'a':1}", kInvalid},
    {"NaN", kInvalid},
    // The page's JSON.parse would fail on these, or the page would recurse through them.
    {"\xEF\xBB\xBF{\"a\":1}", kInvalid},
    {std::string("1\0,\"e\":\"x\"", 10), kInvalid},
    {std::string(129, '[') + std::string(129, ']'), kInvalid},
    {std::string(128, '[') + std::string(128, ']'), R"({"ok":true,"v":)" + std::string(128, '[') + std::string(128, ']') + "}"},
};

void run_pending_ui_work() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

TEST(RawJson, AnswerIsSentAsItStandsOrRefused) {
  auto core = std::make_shared<host::detail::AppCore>(host::Context{}, std::vector<std::string>{});
  for (const auto& c : kCases) {
    auto reply = std::make_shared<host::detail::Reply>();
    std::optional<std::string> sent;
    reply->send = [&](std::string json) { sent = std::move(json); };
    reply->core = core;
    {
      auto inv = core->make_invocation("raw", nlohmann::json::object(), std::nullopt, "main", reply);
      inv.respond(korvo::Result<RawJson>(RawJson(c.raw)));
    }
    run_pending_ui_work();
    EXPECT_EQ(sent, c.envelope) << "raw: " << c.raw;
  }
}

TEST(RawJson, EventPayloadMustBeOneValue) {
  auto core = std::make_shared<host::detail::AppCore>(host::Context{}, std::vector<std::string>{});
  for (const auto& c : kCases) {
    auto r = core->emit("tick", RawJson(c.raw), std::nullopt);
    EXPECT_EQ(r.ok(), c.envelope != kInvalid) << "raw: " << c.raw;
    if (!r) {
      EXPECT_EQ(r.error(), "the payload of event `tick` is not JSON");
    }
  }
  run_pending_ui_work();
}

// A braced list keeps picking the nlohmann::json overloads; only a std::string
// makes a RawJson, and only on purpose.
static_assert(std::is_same_v<decltype(std::declval<host::AppHandle&>().emit("e", {{"width", 5u}})),
                             korvo::Result<void>>);
static_assert(!std::is_constructible_v<RawJson, const char*>);
static_assert(!std::is_constructible_v<RawJson, nlohmann::json>);
static_assert(!std::is_convertible_v<std::string, RawJson>);

}  // namespace
