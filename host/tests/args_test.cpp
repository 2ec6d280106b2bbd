/*
 * Tests how required_arg and optional_arg read one named member of an invocation's JSON arguments
 * through a converter, and what an Invocation carries. Each case builds an invocation, reads
 * "packageId" both ways and compares a printable outcome: "=" plus the value, "none" for an absent
 * optional, or the error text, which the readers prefix with the argument and command names. A
 * second test checks the accessors and that moving an invocation leaves the source counting as
 * answered.
 */
#include "host/args.h"

#include <gtest/gtest.h>

#include "core.h"

namespace {

using nlohmann::json;

// Converter handed to the readers: only JSON strings pass, and any other value names its type, as
// in "invalid type: number, expected a string", before the reader adds its prefix.
korvo::Result<std::string> text(const json& j) {
  if (!j.is_string()) return korvo::error("invalid type: " + std::string(j.type_name()) + ", expected a string");
  return j.get<std::string>();
}

// One AppCore, built on the first call from an empty Context, serves every invocation; each gets
// its own fresh Reply and the window label "main". bytes, when set, is the invocation's binary
// payload.
host::Invocation call(std::string command, json args, std::optional<std::vector<std::uint8_t>> bytes = {}) {
  static auto core = std::make_shared<host::detail::AppCore>(host::Context{}, std::vector<std::string>{});
  return core->make_invocation(std::move(command), std::move(args), std::move(bytes), "main",
                               std::make_shared<host::detail::Reply>());
}

struct ArgCase {
  json args;
  bool bytes;
  std::string required;  // "=value" or the error text
  std::string optional;  // "=value", "none" or the error text
};

class ArgsTest : public testing::TestWithParam<ArgCase> {};

TEST_P(ArgsTest, ReadsOrExplains) {
  const auto& c = GetParam();
  auto inv = call("install_package", c.args, c.bytes ? std::optional(std::vector<std::uint8_t>{1}) : std::nullopt);
  auto req = host::required_arg<std::string>(inv, "packageId", text);
  EXPECT_EQ(req ? "=" + *req : req.error(), c.required) << c.args;
  auto opt = host::optional_arg<std::string>(inv, "packageId", text);
  // opt has three outcomes: an error, an empty optional printed as "none", or a value.
  EXPECT_EQ(opt ? (*opt ? "=" + **opt : "none") : opt.error(), c.optional) << c.args;
}

const std::string kPrefix = "invalid args `packageId` for command `install_package`: ";

// The cases show that null counts as missing only for optional_arg (required_arg reports "invalid
// type: null"), while a wrong type or a bytes payload fails both readers with the same text.
INSTANTIATE_TEST_SUITE_P(
    Members, ArgsTest,
    testing::Values(
        ArgCase{json{{"packageId", "p1"}, {"extra", 1}}, false, "=p1", "=p1"},
        ArgCase{json::object(), false, kPrefix + "command install_package missing required key packageId", "none"},
        ArgCase{json{{"packageId", nullptr}}, false, kPrefix + "invalid type: null, expected a string", "none"},
        ArgCase{json{{"packageId", 5}}, false, kPrefix + "invalid type: number, expected a string",
                kPrefix + "invalid type: number, expected a string"},
        ArgCase{json::object(), true,
                kPrefix + "command install_package expected a value for key packageId but the IPC call used a bytes payload",
                kPrefix + "command install_package expected a value for key packageId but the IPC call used a bytes payload"}));

TEST(Invocation, CarriesWhatThePageSent) {
  auto inv = call("get_sdk_status", json{{"a", 1}}, std::nullopt);
  EXPECT_EQ(inv.command(), "get_sdk_status");
  EXPECT_EQ(inv.window_label(), "main");
  EXPECT_EQ(inv.args(), (json{{"a", 1}}));
  EXPECT_FALSE(inv.bytes());
  EXPECT_FALSE(inv.answered());
  host::Invocation moved = std::move(inv);
  EXPECT_TRUE(inv.answered());  // a moved-from invocation has nothing left to answer
  moved.resolve(1);
  EXPECT_TRUE(moved.answered());
}

}  // namespace
