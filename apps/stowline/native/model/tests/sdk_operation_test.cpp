/*
 * Tests how an optional version and label become an SDK operation's target and request body. With
 * neither given, the process id is "SDK" and the version text is "latest". A label, even an empty
 * one, becomes the process id; otherwise the version does. The kind reads "TV SDK" only for the
 * label holding upper-case "TV". The body holds only the members given, with keys in sorted order.
 */
#include "model/sdk_operation.h"

#include <regex>

#include <gtest/gtest.h>

namespace stowline {
namespace {

TEST(SdkOperationTarget, FromArguments) {
  using O = std::optional<std::string>;
  struct Case {
    O version, label;
    const char* process_id;
    const char* kind;
    const char* version_text;
    const char* body;
  };
  const std::vector<Case> cases = {
      {{}, {}, "SDK", "Korvo SDK", "latest", "{}"},
      {"9.0", {}, "9.0", "Korvo SDK", "9.0", R"({"version":"9.0"})"},
      {"9.0", "Korvo TV 9", "Korvo TV 9", "TV SDK", "9.0", R"({"label":"Korvo TV 9","version":"9.0"})"},
      {{}, "tv and Tv", "tv and Tv", "Korvo SDK", "latest", R"({"label":"tv and Tv"})"},
      {{}, "", "", "Korvo SDK", "latest", R"({"label":""})"},
      {"", {}, "", "Korvo SDK", "", R"({"version":""})"},
  };
  for (const Case& c : cases) {
    auto target = sdk_operation_target(c.version, c.label);
    SCOPED_TRACE(c.body);
    EXPECT_EQ(target.process_id, c.process_id);
    EXPECT_EQ(target.kind_text, c.kind);
    EXPECT_EQ(target.version_text, c.version_text);
    EXPECT_EQ(sdk_operation_body(c.version, c.label).dump(), c.body);
  }
}

// The time is in whole seconds, with no fraction before the Z.
TEST(UtcNowText, WholeSecondsWithZ) {
  EXPECT_TRUE(std::regex_match(utc_now_text(),
                               std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")));
}

}  // namespace
}  // namespace stowline
