// Placement of the creation window and the start-up view option.

#include "windows.h"

#include <gtest/gtest.h>

#include "lib.h"

namespace sigilbox {
namespace {

// Example: position (300, 150), size (1350, 900), scale 1.5 give a logical frame at (200, 100) of
// 900 x 600, centred at (650, 400); minus half of 600 this is (350, 100).
TEST(CreationWindow, CentredOverTheOuterFrameOfMain) {
  struct Case {
    host::PhysicalPosition position;
    host::PhysicalSize size;
    double scale;
    LogicalPosition expected;
  };
  for (const Case& c : std::vector<Case>{
           {{300, 150}, {1350, 900}, 1.5, {350, 100}},     // expanded, 150 %
           {{100, 100}, {900, 400}, 1.0, {250, 0}},        // compact: 100 above the top of main
           {{-1920, 40}, {900, 600}, 1.0, {-1770, 40}},    // monitor left of the primary one
           {{0, 0}, {1800, 1200}, 2.0, {150, 0}},          // 200 %
           {{-3001, -11}, {1125, 750}, 1.25, {-2250.8, -8.8}},
       }) {
    LogicalPosition got = creation_window_position(c.position, c.size, c.scale);
    // EXPECT_NEAR is used because results such as -3001 / 1.25 = -2400.8 are not exact in binary
    // floating point.
    EXPECT_NEAR(got.x, c.expected.x, 1e-9) << c.position.x << "," << c.position.y << " @" << c.scale;
    EXPECT_NEAR(got.y, c.expected.y, 1e-9) << c.position.x << "," << c.position.y << " @" << c.scale;
  }
}

TEST(CreationWindow, Attributes) {
  // x and y are passed through as given, fractions and negatives included.
  host::WindowSettings c = creation_window_settings({12.5, -3});
  EXPECT_EQ(c.label, "certificate-creation");
  EXPECT_EQ(c.url, "/create");
  EXPECT_EQ(c.title, "Create a new Certificate");
  EXPECT_EQ(c.parent, "main");
  EXPECT_EQ(c.x, 12.5);
  EXPECT_EQ(c.y, -3);
  EXPECT_EQ(c.width, 600);
  EXPECT_EQ(c.height, 600);
  EXPECT_EQ(c.min_width, 400);
  EXPECT_EQ(c.min_height, 300);
  EXPECT_FALSE(c.center);
  EXPECT_TRUE(c.resizable);
  EXPECT_TRUE(c.transparent);
  EXPECT_FALSE(c.decorations);
  EXPECT_FALSE(c.shadow);
}

// Only an argument that begins with exactly "--korvo-view=" counts, and only the first such
// argument. Its value is compared as it stands, with case and spaces kept, so any other value is
// unsupported, the empty one included. Without such an argument the default ViewOption is
// expected.
TEST(ViewOption, FirstPrefixedArgumentDecides) {
  using K = ViewOption::Kind;
  struct Case {
    std::vector<std::string> args;
    ViewOption expected;
  };
  for (const Case& c : std::vector<Case>{
           {{"sigilbox"}, {}},
           {{"sigilbox", "--korvo-view=create-certificate"}, {K::create_certificate, "create-certificate"}},
           {{"sigilbox", "--automation", "--korvo-view=create-certificate"}, {K::create_certificate, "create-certificate"}},
           {{"sigilbox", "--korvo-view=Create-Certificate"}, {K::unsupported, "Create-Certificate"}},
           {{"sigilbox", "--korvo-view=create-certificate "}, {K::unsupported, "create-certificate "}},
           {{"sigilbox", "--korvo-view="}, {K::unsupported, ""}},
           {{"sigilbox", "--korvo-view=foo", "--korvo-view=create-certificate"}, {K::unsupported, "foo"}},
           {{"sigilbox", "--korvo-view", "create-certificate"}, {}},
           {{"sigilbox", "--korvo-vie"}, {}},
           {{"sigilbox", "x--korvo-view=create-certificate"}, {}},
       }) {
    EXPECT_EQ(parse_view_option(c.args), c.expected) << ::testing::PrintToString(c.args);
  }
}

TEST(ViewOption, ValueIsShownOnOneLineAndBounded) {
  const std::string long_value(5000, 'v');
  struct Case {
    std::string value;
    std::string shown;
  };
  // In the last case, kShownViewBytes - 1 letters plus 2 bytes for é plus 1 for the line break
  // make 202, so the count is of the input's bytes and the line break past the bound is cut, not
  // escaped.
  for (const Case& c : std::vector<Case>{
           {"nothing", "nothing"},
           {"", ""},
           {"caf\u00e9 \u2603", "caf\u00e9 \u2603"},
           {"x\nUnsupported Sigilbox view: forged", "x\\nUnsupported Sigilbox view: forged"},
           {"a\r\tb", "a\\r\\tb"},
           {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
           {std::string("nul\0!", 5), "nul\\x00!"},
           {"del\x7f", "del\\x7f"},
           {"\xc2\x9b" "31m", "\\u{9b}31m"},           // C1 control sequence introducer
           {"\x9b" "31m\xff\xc3", "\\x9b31m\\xff\\xc3"},  // bytes that are not UTF-8
           {"back\\slash\\n", "back\\\\slash\\\\n"},
           {long_value, std::string(kShownViewBytes, 'v') + "... (5000 bytes)"},
           // A character that starts inside the bound is shown whole.
           {std::string(kShownViewBytes - 1, 'v') + "\u00e9\n",
            std::string(kShownViewBytes - 1, 'v') + "\u00e9... (202 bytes)"},
       }) {
    EXPECT_EQ(view_value_for_log(c.value), c.shown) << ::testing::PrintToString(c.value);
  }
}

}  // namespace
}  // namespace sigilbox
