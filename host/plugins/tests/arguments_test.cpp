// Size and position arguments of the window commands.
#include <gtest/gtest.h>

#include "builtins.h"

namespace host::plugins::detail {
namespace {

TEST(WindowArguments, SizesInEveryForm) {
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

}  // namespace
}  // namespace host::plugins::detail
