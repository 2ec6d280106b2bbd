// Service replies nested far deeper than any real one: every command that reads
// such a reply refuses it at once, before anything copies, renders or traces it.
#include <chrono>
#include <functional>

#include "testing/service_test.h"

namespace stowline {
namespace {

using testing::run_traced;

class DeepReplyTest : public testing::ServiceTest {};

TEST_F(DeepReplyTest, RefusedAtOnce) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string refused = "nesting deeper than 128 levels";
  struct Case {
    const char* method;
    const char* path;
    std::function<CommandTask()> call;
    bool answers_defaults = false;  // reports the reply in its trace and answers the built-in values
  };
  const Case cases[] = {
      {"GET", "/sdk-install-status", [] { return get_sdk_status(); }},
      {"GET", "/extension-sdk", [] { return get_extension_sdk_data(); }},
      {"POST", "/extension-sdk", [] { return add_extension_sdk("n", "https://r.example"); }},
      {"PUT", "/extension-sdk/e1", [] { return modify_extension_sdk("e1", "n", "https://r.example"); }},
      {"DELETE", "/extension-sdk/e1", [] { return remove_extension_sdk("e1"); }},
      {"PUT", "/extension-sdk/e1/activate", [] { return toggle_extension_sdk_activation("e1", true); }},
      {"GET", "/sdk-repository-infos", [] { return get_repository_config(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    answer(c.method, c.path, 200, deep);
    const auto started = std::chrono::steady_clock::now();
    auto [result, lines] = run_traced(c.call());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    if (c.answers_defaults) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.ends_with(refused); }));
    } else {
      ASSERT_FALSE(result) << result->text().substr(0, 80);
      EXPECT_TRUE(result.error().ends_with(refused)) << result.error();
    }
  }
}

}  // namespace
}  // namespace stowline
