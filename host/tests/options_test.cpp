/*
 * Checks how a JSON options object becomes window settings, and how a window's url is resolved
 * against the program's origin. window_settings_from_options returns either the settings or an
 * error string, and the tests match that string word for word, so any change to a message must be
 * made in both places. window_address turns a relative path or a same-origin address into a full
 * address and refuses every other origin.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Only label and url are given, so every other field must come out at the host's defaults: an 800
// by 600 window, no minimum width, no centering and no parent, with decorations, shadow, resizing,
// visibility and JavaScript all on.
TEST(WindowOptions, LeftOutSettingsKeepHostDefaults) {
  auto c = host::detail::window_settings_from_options(json{{"label", "repository"}, {"url", "/repository"}});
  // ASSERT rather than EXPECT, because every line below dereferences c, which holds a value only
  // when the conversion succeeded.
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->label, "repository");
  EXPECT_EQ(c->url, "/repository");
  EXPECT_EQ(c->width, 800);
  EXPECT_EQ(c->height, 600);
  EXPECT_FALSE(c->min_width);
  EXPECT_FALSE(c->center);
  EXPECT_TRUE(c->decorations);
  EXPECT_TRUE(c->shadow);
  EXPECT_FALSE(c->transparent);
  EXPECT_TRUE(c->resizable);
  EXPECT_TRUE(c->visible);
  EXPECT_TRUE(c->javascript_enabled);
  EXPECT_FALSE(c->parent);
}

// Keys are camelCase and map onto snake_case fields; fractional and negative numbers are kept
// exactly as given, and an unknown key is ignored rather than refused.
TEST(WindowOptions, GivenSettingsApply) {
  auto c = host::detail::window_settings_from_options(json{{"label", "certificate-creation"},
                                                           {"url", "/create"},
                                                           {"title", "Create a new Certificate"},
                                                           {"width", 600},
                                                           {"height", 600},
                                                           {"minWidth", 400},
                                                           {"minHeight", 300.5},
                                                           {"x", -350.25},
                                                           {"y", 100},
                                                           {"decorations", false},
                                                           {"transparent", true},
                                                           {"shadow", false},
                                                           {"parent", "main"},
                                                           {"javascriptDisabled", false},
                                                           {"backgroundColor", {1, 2, 3}},
                                                           {"unknownOption", "ignored"}});
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->title, "Create a new Certificate");
  EXPECT_EQ(c->min_height, 300.5);
  EXPECT_EQ(c->x, -350.25);
  EXPECT_FALSE(c->decorations);
  EXPECT_TRUE(c->transparent);
  EXPECT_FALSE(c->shadow);
  EXPECT_EQ(c->parent, "main");
  // A color given with three components is accepted, and the missing alpha component comes out as
  // 255.
  ASSERT_TRUE(c->background_color);
  EXPECT_EQ(c->background_color->b, 3);
  EXPECT_EQ(c->background_color->a, 255);
}

// Each case breaks exactly one rule: a missing label is reported even when url is present; an
// empty label fails the same character rule as one with a space; a blue component of 300 is
// outside a byte; and a height of 0 passes the type check but not the size check.
TEST(WindowOptions, Refusals) {
  struct Case {
    json options;
    std::string error;
  } cases[] = {
      {json::array(), "window options must be an object"},
      {json{{"url", "x"}}, "invalid window option `label`: expected a string"},
      {json{{"label", "a b"}}, "invalid window label `a b`: use letters, digits and the characters -, /, : and _"},
      {json{{"label", ""}}, "invalid window label ``: use letters, digits and the characters -, /, : and _"},
      {json{{"label", "w"}, {"width", "800"}}, "invalid window option `width`: expected a number"},
      {json{{"label", "w"}, {"decorations", 0}}, "invalid window option `decorations`: expected a boolean"},
      {json{{"label", "w"}, {"parent", 1}}, "invalid window option `parent`: expected a string"},
      {json{{"label", "w"}, {"backgroundColor", {1, 2, 300}}}, "invalid window option `backgroundColor`: expected [r, g, b, a]"},
      {json{{"label", "w"}, {"height", 0}}, "window size must be positive"},
  };
  for (const auto& c : cases) {
    auto r = host::detail::window_settings_from_options(c.options);
    // Streaming c.options into the failure message names the case that went wrong.
    ASSERT_FALSE(r) << c.options;
    EXPECT_EQ(r.error(), c.error) << c.options;
  }
}

// "index.html" maps to the origin's root "/", while "/index.html" keeps its path. A path without a
// leading slash is joined to the origin, and a full address already on the origin is kept
// unchanged.
TEST(WindowAddress, ApplicationPathsAndOwnPages) {
  const std::string origin = "korvo://localhost";
  struct Case {
    std::string url, address;
  } cases[] = {
      {"index.html", "korvo://localhost/"},
      {"/index.html", "korvo://localhost/index.html"},
      {"/create", "korvo://localhost/create"},
      {"create", "korvo://localhost/create"},
      {"korvo://localhost/create", "korvo://localhost/create"},
  };
  for (const auto& c : cases) {
    auto a = host::detail::window_address(origin, c.url);
    ASSERT_TRUE(a) << c.url << ": " << a.error();
    EXPECT_EQ(*a, c.address) << c.url;
  }
  // A host that only begins with the origin's host name, as in localhost.example, must be refused,
  // so the matching cannot be a plain string-prefix test.
  for (const char* foreign : {"https://example.com/", "korvo://localhost.example/x"}) {
    auto a = host::detail::window_address(origin, foreign);
    ASSERT_FALSE(a) << foreign;
    EXPECT_EQ(a.error(), "a window may only show the program's own pages");
  }
}

}  // namespace
