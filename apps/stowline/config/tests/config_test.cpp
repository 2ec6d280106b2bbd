/*
 * Checks the application context that the config library builds from its constants and embedded
 * page. The tests cover the product identity, the settings of the single main window, the content
 * security policy and the parsed package version. They also cover the drawn window icon and the
 * hand-off to the host context, with its scripts, authority and asset serving. Each test reads one
 * lazily built context through context(). The exception is the last test, which builds its own,
 * because to_host_context consumes its argument by move.
 */
#include <gtest/gtest.h>

#include <set>

#include "stowline/config/app_context.h"

namespace stowline::config {
namespace {

using host::appconfig::ApplicationContext;
using host::appconfig::SemanticVersion;

// The context is built once, on the first call, as a function-local static, whose initialization
// is thread-safe. Every test that reads it shares it read-only, so results don't depend on test
// order. A test that must move a context builds its own instead.
const ApplicationContext& context() {
  static const ApplicationContext c = build_app_context(constants(), page_assets());
  return c;
}

TEST(Configuration, Identity) {
  const auto& cfg = context().configuration;
  EXPECT_EQ(cfg.product_name, "stowline");
  EXPECT_EQ(cfg.version, "10.1.2");
  EXPECT_EQ(cfg.identifier, "com.brevane.korvo.stowline");
  EXPECT_TRUE(cfg.global_api);
  EXPECT_EQ(cfg.build.frontend_dist, "../dist");
  // The comparison is of vectors, so both the icon paths and their order must match.
  EXPECT_EQ(cfg.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/64x64.png", "icons/128x128.png",
                                                        "icons/128x128@2x.png", "icons/icon.ico", "icons/icon.png"}));
  EXPECT_TRUE(cfg.plugins.empty());
}

TEST(Configuration, MainWindowSettings) {
  const auto& windows = context().configuration.windows;
  ASSERT_EQ(windows.size(), 1u);
  const host::WindowSettings& w = windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Stowline");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(900.0, 600.0));
  EXPECT_EQ(w.min_width, std::optional<double>(416));
  EXPECT_EQ(w.min_height, std::optional<double>(309));
  // None of these four optionals may be set. Joining them with || lets one check cover all four,
  // and it fails as soon as any one is set.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);

  // Each entry pairs a field's actual value with its expected value under a printable name, so
  // that the loop below reports which flag differs by name rather than only by position.
  const std::vector<std::pair<const char*, std::pair<bool, bool>>> flags = {
      {"create", {w.create, true}},
      {"center", {w.center, true}},
      {"visible", {w.visible, true}},
      {"focus", {w.focus, true}},
      {"focusable", {w.focusable, true}},
      {"resizable", {w.resizable, true}},
      {"maximizable", {w.maximizable, true}},
      {"minimizable", {w.minimizable, true}},
      {"closable", {w.closable, true}},
      {"maximized", {w.maximized, false}},
      {"fullscreen", {w.fullscreen, false}},
      {"decorations", {w.decorations, false}},
      {"transparent", {w.transparent, true}},
      {"shadow", {w.shadow, false}},
      {"always_on_top", {w.always_on_top, false}},
      {"always_on_bottom", {w.always_on_bottom, false}},
      {"visible_on_all_workspaces", {w.visible_on_all_workspaces, false}},
      {"skip_taskbar", {w.skip_taskbar, false}},
      {"content_protected", {w.content_protected, false}},
      {"drag_drop_enabled", {w.drag_drop_enabled, true}},
      {"incognito", {w.incognito, false}},
      {"zoom_hotkeys_enabled", {w.zoom_hotkeys_enabled, false}},
      {"browser_extensions_enabled", {w.browser_extensions_enabled, false}},
      {"use_https_scheme", {w.use_https_scheme, false}},
      {"javascript_enabled", {w.javascript_enabled, true}},
      {"allow_link_preview", {w.allow_link_preview, true}},
      {"general_autofill", {w.general_autofill, true}},
  };
  for (const auto& [name, values] : flags) EXPECT_EQ(values.first, values.second) << name;

  // Each entry records whether an optional field holds a value. Every one of them must be empty.
  const std::vector<std::pair<const char*, bool>> unset = {
      {"background_color", w.background_color.has_value()},
      {"theme", w.theme.has_value()},
      {"devtools", w.devtools.has_value()},
      {"background_throttling", w.background_throttling.has_value()},
      {"user_agent", w.user_agent.has_value()},
      {"proxy_url", w.proxy_url.has_value()},
      {"parent", w.parent.has_value()},
      {"prevent_overflow", w.prevent_overflow.has_value()},
      {"data_directory", w.data_directory.has_value()},
      {"data_store_identifier", w.data_store_identifier.has_value()},
      {"additional_browser_args", w.additional_browser_args.has_value()},
      {"window_classname", w.window_classname.has_value()},
  };
  for (const auto& [name, set] : unset) EXPECT_FALSE(set) << name;
}

TEST(Configuration, ContentSecurityPolicy) {
  const auto& security = context().configuration.security;
  ASSERT_TRUE(security.csp.has_value());
  EXPECT_EQ(*security.csp,
            "default-src 'self'; connect-src 'self' http://127.0.0.1:12346 http://localhost:12346; img-src 'self' "
            "data:; style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(security.csp->size(), 140u);
  EXPECT_TRUE(security.modify_csp);
  EXPECT_FALSE(security.freeze_prototype);
}

TEST(PackageInfo, VersionIsParsed) {
  const auto& p = context().package;
  EXPECT_EQ(p.name, "stowline");
  EXPECT_EQ(p.crate_name, "stowline");
  EXPECT_EQ(p.authors, "you");
  // The version text "10.1.2" must parse as 10, 1 and 2, with both trailing text parts empty.
  EXPECT_EQ(p.version, (SemanticVersion{10, 1, 2, "", ""}));
}

TEST(WindowIcon, OpaqueWhiteDrawingOnBlue) {
  const auto& icon = context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 x 32 pixels at 4 bytes each gives 4096 bytes.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Collecting each RGBA quadruple into a set shows that the icon uses exactly these two colours,
  // however many pixels each colour covers.
  std::set<std::array<std::uint8_t, 4>> colours;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    colours.insert({icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2], icon.rgba[i + 3]});
  }
  const std::array<std::uint8_t, 4> blue{0, 120, 212, 255}, white{255, 255, 255, 255};
  EXPECT_EQ(colours, (std::set<std::array<std::uint8_t, 4>>{blue, white}));
  // The square's edge is background on every side.
  for (std::size_t k = 0; k < 32; ++k) {
    // For a given k, the four indices are pixel k of the top row, of the bottom row (31 * 32 + k),
    // of the left column (k * 32) and of the right column (k * 32 + 31). For example, k = 5 gives
    // 5, 997, 160 and 191. Only the green byte is checked, because 120 tells blue apart from
    // white's 255.
    for (std::size_t px : {k, 31 * 32 + k, k * 32, k * 32 + 31}) {
      EXPECT_EQ(icon.rgba[px * 4 + 1], 120) << "pixel " << px;
    }
  }
}

TEST(Context, CarriesAuthorityAssetsAndScriptsToTheHost) {
  // This test builds a fresh context rather than using context(), because to_host_context below
  // takes the context by rvalue and leaves it moved-from.
  ApplicationContext ctx = build_app_context(constants(), page_assets());
  // The scripts are copied before the move, so they can still be compared with the host context's
  // scripts afterwards.
  const auto scripts = ctx.host_scripts;
  // Script 0 sets up the global object. Each following script defines one member on it: scripts[i]
  // must define members[i - 1], in kFeatures order from dialog to websocket.
  ASSERT_EQ(scripts.size(), 8u);
  EXPECT_NE(scripts[0].find("window.__HOST__ = "), std::string_view::npos);
  const char* members[] = {"dialog", "fs", "http", "log", "notification", "opener", "websocket"};
  for (std::size_t i = 1; i < 8; ++i) {
    EXPECT_NE(scripts[i].find(std::string("Object.defineProperty(window.__HOST__, '") + members[i - 1] + "'"),
              std::string_view::npos)
        << i;
  }

  const host::Context hc = to_host_context(std::move(ctx));
  EXPECT_EQ(hc.identifier, "com.brevane.korvo.stowline");
  EXPECT_EQ(hc.product_name, "stowline");
  EXPECT_EQ(hc.package.version, "10.1.2");
  EXPECT_TRUE(hc.global_api);
  EXPECT_EQ(hc.windows.size(), 1u);
  ASSERT_TRUE(hc.icon.has_value());
  // Equal data pointers show that the host context refers to the compiled-in icon bytes rather
  // than to a copy of them.
  EXPECT_EQ(hc.icon->rgba.data(), window_icon_rgba().data());
  ASSERT_TRUE(hc.authority);
  EXPECT_EQ(hc.authority->catalog().size(), 17u);
  EXPECT_EQ(hc.authority->grants().allowed.size(), 138u);
  EXPECT_EQ(std::vector<std::string_view>(hc.scripts.begin(), hc.scripts.end()),
            std::vector<std::string_view>(scripts.begin(), scripts.end()));

  // Every path that names no asset answers with the page.
  ASSERT_TRUE(hc.assets);
  // "/repository" names no asset, yet it must be answered with /index.html, just like the other
  // two paths.
  for (const char* request : {"/", "/index.html", "/repository"}) {
    const auto served = host::serve_asset(*hc.assets, request);
    ASSERT_TRUE(served.ok()) << request << ": " << served.error();
    EXPECT_EQ(served->key, "/index.html");
    const std::string body(served->body.begin(), served->body.end());
    EXPECT_NE(body.find("<div id=\"root\">"), std::string::npos);
  }
}

}  // namespace
}  // namespace stowline::config
