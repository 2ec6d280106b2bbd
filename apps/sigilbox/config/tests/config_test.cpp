/*
 * Checks that the context built from sigilbox's constants and page assets carries the identity
 * texts, the one main window, the drawn icon, the four page scripts, the authority and the page.
 * Most tests read one context that is built on first use and then shared. The context test builds
 * its own, because it moves that context into the host context. The icon checks read the RGBA
 * bytes directly, four bytes per pixel, row by row.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "sigilbox/config/app_context.h"

namespace sigilbox::config {
namespace {

using host::appconfig::ApplicationContext;
using host::appconfig::SemanticVersion;

// Built on the first call and kept for the process, so every test that uses it sees the same
// object and the same icon bytes.
const ApplicationContext& context() {
  static const ApplicationContext c = build_app_context(constants(), page_assets());
  return c;
}

TEST(Configuration, ConstantTexts) {
  const auto& cfg = context().configuration;
  const auto& pkg = context().package;
  const std::vector<std::tuple<const char*, std::string, std::string>> texts = {
      {"product name", cfg.product_name, "sigilbox"},
      {"version", cfg.version, "10.1.2"},
      {"identifier", cfg.identifier, "com.vexa.sigilbox"},
      {"front-end folder", cfg.build.frontend_dist, "../dist"},
      {"development server", cfg.build.dev_url, "http://localhost:5173/"},
      {"package name", pkg.name, "sigilbox"},
      {"code package name", pkg.crate_name, "sigilbox"},
      {"authors", pkg.authors, "you"},
  };
  // Each row names its field, and that name is streamed into a failing check so the report says
  // which text differed.
  for (const auto& [name, got, expected] : texts) EXPECT_EQ(got, expected) << name;
  // The version text 10.1.2 must also reach the package as three numbers, with both text parts
  // empty.
  EXPECT_EQ(pkg.version, (SemanticVersion{10, 1, 2, "", ""}));
  EXPECT_EQ(cfg.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                        "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_TRUE(cfg.plugins.empty());
  EXPECT_TRUE(cfg.global_api);
  // No page policy: the host sends no policy header.
  EXPECT_FALSE(cfg.security.csp.has_value());
  // The remaining security values are the host's defaults, which sigilbox leaves as they are.
  EXPECT_TRUE(cfg.security.modify_csp);
  EXPECT_FALSE(cfg.security.freeze_prototype);
}

TEST(Configuration, OnlyWindowMainWithTheHostsDefaultsElsewhere) {
  host::WindowSettings expected;
  expected.label = "main";
  expected.url = "index.html";
  expected.title = "Sigilbox";
  expected.width = 900;
  expected.height = 600;
  expected.min_width = 400;
  expected.min_height = 300;
  expected.center = true;
  expected.transparent = true;
  expected.decorations = false;
  expected.shadow = false;
  expected.theme = "dark";

  const auto& windows = context().configuration.windows;
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(windows.front() == expected);
  // The host's defaults that matter to the window: created shown and focused,
  // resizable with no upper bound, drag-and-drop on.
  const host::WindowSettings& w = windows.front();
  EXPECT_TRUE(w.create && w.visible && w.focus && w.resizable && w.maximizable && w.drag_drop_enabled);
  EXPECT_FALSE(w.max_width || w.max_height || w.fullscreen || w.always_on_top || w.use_https_scheme);
}

TEST(WindowIcon, WhiteBadgeOnPureBlue) {
  const auto& icon = context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The check compares addresses, not contents: the context must refer to the compiled-in bytes
  // rather than hold a copy.
  EXPECT_EQ(icon.rgba.data(), window_icon_rgba().data());
  // Reads only the red byte. The colour check below shows that every pixel is blue (red 0) or
  // white (red 255), so that one byte tells them apart. Pixel (15, 13) starts at byte (13 * 32 +
  // 15) * 4 = 1724.
  const auto white = [&](std::size_t x, std::size_t y) { return icon.rgba[(y * 32 + x) * 4] == 255; };

  std::set<std::array<std::uint8_t, 4>> colours;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    colours.insert({icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2], icon.rgba[i + 3]});
  }
  EXPECT_EQ(colours, (std::set<std::array<std::uint8_t, 4>>{{0, 0, 255, 255}, {255, 255, 255, 255}}));

  for (std::size_t y = 0; y < 32; ++y) {
    // Mirror check: column x must match column 31 - x, for example 0 with 31 and 15 with 16.
    for (std::size_t x = 0; x < 16; ++x) EXPECT_EQ(white(x, y), white(31 - x, y)) << x << "," << y;
  }
  for (std::size_t k = 0; k < 32; ++k) {
    EXPECT_FALSE(white(k, 0) || white(k, 31) || white(0, k) || white(31, k)) << k;
  }
  // Down the middle column: background, ring, gap, dot, gap, ring, background.
  const std::vector<std::pair<std::size_t, bool>> column = {{3, false}, {5, true},  {8, false}, {13, true},
                                                            {18, false}, {21, true}, {24, false}};
  // Column 15's pixel centres lie half a pixel left of the badge centre. Row 5 is at squared
  // distance 0.25 + 56.25 = 56.5, which falls between 6.5 squared and 9 squared, so it is inside
  // the ring. Row 13 is at 0.5, inside the dot's 9.
  for (const auto& [y, expected] : column) EXPECT_EQ(white(15, y), expected) << "row " << y;
  // Two tails below the ring, apart from each other.
  for (std::size_t y : {24u, 27u}) {
    std::size_t runs = 0;
    // Counts runs of white by their left edges, that is a white pixel at x 0 or one after a blue
    // pixel. Row 24 has tails at columns 10 to 12 and 19 to 21, which gives 2.
    for (std::size_t x = 0; x < 32; ++x) runs += white(x, y) && (x == 0 || !white(x - 1, y));
    EXPECT_EQ(runs, 2u) << "row " << y;
  }
}

TEST(Context, CarriesAuthorityAssetsAndScriptsToTheHost) {
  // Built fresh rather than taken from context(), because it is moved into to_host_context below
  // and the shared one must stay intact.
  ApplicationContext ctx = build_app_context(constants(), page_assets());
  const auto scripts = ctx.host_scripts;
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_NE(scripts[0].find("window.__HOST__ = "), std::string_view::npos);
  const char* members[] = {"dialog", "log", "opener"};
  // Scripts 1 to 3 must each attach one member to the object that script 0 creates, in the order
  // dialog, log, opener.
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_NE(scripts[i].find(std::string("Object.defineProperty(window.__HOST__, '") + members[i - 1] + "'"),
              std::string_view::npos)
        << i;
  }

  const host::Context hc = to_host_context(std::move(ctx));
  EXPECT_EQ(hc.identifier, "com.vexa.sigilbox");
  EXPECT_EQ(hc.product_name, "sigilbox");
  EXPECT_EQ(hc.version, "10.1.2");
  EXPECT_EQ(hc.package.version, "10.1.2");
  EXPECT_TRUE(hc.global_api);
  EXPECT_FALSE(hc.security.csp.has_value());
  ASSERT_EQ(hc.windows.size(), 1u);
  EXPECT_EQ(hc.windows[0].theme, std::optional<std::string>("dark"));
  ASSERT_TRUE(hc.icon.has_value());
  EXPECT_EQ(hc.icon->rgba.data(), window_icon_rgba().data());
  ASSERT_TRUE(hc.authority);
  EXPECT_EQ(hc.authority->catalog().size(), 13u);
  EXPECT_EQ(hc.authority->grants().allowed.size(), 108u);
  EXPECT_EQ(std::vector<std::string_view>(hc.scripts.begin(), hc.scripts.end()),
            std::vector<std::string_view>(scripts.begin(), scripts.end()));

  // Both windows' routes answer with the page.
  ASSERT_TRUE(hc.assets);
  // The empty request, the root and a route with no asset of its own, such as /create, all resolve
  // to the one page key.
  for (const char* request : {"/", "", "/index.html", "/create"}) {
    const auto served = host::serve_asset(*hc.assets, request);
    ASSERT_TRUE(served.ok()) << request << ": " << served.error();
    EXPECT_EQ(served->key, "/index.html");
    const std::string body(served->body.begin(), served->body.end());
    EXPECT_NE(body.find("<div id=\"root\""), std::string::npos);
  }
}

}  // namespace
}  // namespace sigilbox::config
