#include "model/text.h"

#include <gtest/gtest.h>

namespace stowline {
namespace {

TEST(Fill, PutsValuesIntoHolesInOrder) {
  struct Case {
    std::string_view pattern;
    std::initializer_list<std::string_view> values;
    std::string expected;
  };
  const Case cases[] = {
      {"Installing package {}... ({}%)", {"a", "40"}, "Installing package a... (40%)"},
      {"Package {} installation completed", {""}, "Package  installation completed"},
      {"{}{}", {"x", "y"}, "xy"},
      {"no holes", {"x"}, "no holes"},
      {"{} and {}", {"only"}, "only and {}"},
      {"value {} kept", {"{}"}, "value {} kept"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill(c.pattern, c.values), c.expected) << c.pattern;
}

}  // namespace
}  // namespace stowline
