/*
 * Checks version parsing against a table of accepted and refused texts, with a round trip through
 * text(). Checks that a context built from fixed constants carries their values and defaults into
 * both ApplicationContext and host::Context. Also checks that each failing build step throws with
 * its named prefix.
 */
#include "host/appconfig/app_context.h"

#include <gtest/gtest.h>

#include <optional>

namespace host::appconfig {
namespace {

TEST(SemanticVersion, ParsesOnlyWellFormedVersions) {
  // "+001" passes while "-01" fails, since leading zeros are refused in pre-release parts only;
  // the twenty-digit major exceeds the 64-bit range.
  const std::vector<std::pair<std::string, std::optional<SemanticVersion>>> cases = {
      {"10.1.2", SemanticVersion{10, 1, 2, "", ""}},
      {"0.0.0", SemanticVersion{0, 0, 0, "", ""}},
      {"1.2.3-rc.1+build.5", SemanticVersion{1, 2, 3, "rc.1", "build.5"}},
      {"1.2.3+001", SemanticVersion{1, 2, 3, "", "001"}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"01.2.3", std::nullopt},
      {"1.2.3-01", std::nullopt},
      {"1.2.3-", std::nullopt},
      {"1.2.3-a..b", std::nullopt},
      {"1.2.x", std::nullopt},
      {"99999999999999999999.0.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto r = SemanticVersion::parse(text);
    EXPECT_EQ(r.ok(), expected.has_value()) << text;
    if (r.ok() && expected) {
      EXPECT_EQ(*r, *expected) << text;
      // Every accepted text must come back unchanged from text().
      EXPECT_EQ(r->text(), text);
    }
  }
}

Constants constants() {
  // These have static storage because Constants keeps only views and spans of them, so they must
  // outlive every returned copy.
  static const std::string_view icons[] = {"icons/32x32.png"};
  // One 1x1 RGBA pixel, four bytes, checked again after the handover.
  static const std::uint8_t pixel[4] = {1, 2, 3, 4};
  static const std::string_view scripts[] = {"a", "b"};
  Constants k;
  k.product_name = "demo";
  k.version = "1.2.3-rc.1";
  k.identifier = "org.example.demo";
  k.windows = {host::WindowSettings{}};
  k.security.csp = "default-src 'self'";
  k.global_api = true;
  k.bundle_icons = icons;
  k.description = "A demo";
  k.icon = WindowIcon{1, 1, pixel};
  k.host_scripts = scripts;
  return k;
}

TEST(Context, BuiltFromTheConstantsAndHandedOverWhole) {
  ApplicationContext ctx = build_app_context(constants(), host::AssetSet{});
  // dev_url, frontend_dist and authors are not set by the fixture, so these are the Constants
  // defaults, with the address normalised by a trailing "/".
  EXPECT_EQ(ctx.configuration.build.dev_url, "http://localhost:5173/");
  EXPECT_EQ(ctx.configuration.build.frontend_dist, "../dist");
  EXPECT_EQ(ctx.package.authors, "you");
  EXPECT_EQ(ctx.configuration.bundle_icons, std::vector<std::string>{"icons/32x32.png"});
  EXPECT_EQ(ctx.package.name, "demo");
  EXPECT_EQ(ctx.package.crate_name, "demo");
  EXPECT_EQ(ctx.package.version, (SemanticVersion{1, 2, 3, "rc.1", ""}));

  const host::Context hc = to_host_context(std::move(ctx));
  EXPECT_EQ(hc.identifier, "org.example.demo");
  EXPECT_EQ(hc.product_name, "demo");
  EXPECT_EQ(hc.version, "1.2.3-rc.1");
  EXPECT_EQ(hc.package.version, "1.2.3-rc.1");
  EXPECT_EQ(hc.package.description, "A demo");
  EXPECT_EQ(hc.security.csp, std::optional<std::string>("default-src 'self'"));
  EXPECT_TRUE(hc.global_api);
  ASSERT_TRUE(hc.icon.has_value());
  EXPECT_EQ(hc.icon->rgba.size(), 4u);
  EXPECT_EQ(hc.scripts, (std::vector<std::string_view>{"a", "b"}));
  EXPECT_TRUE(hc.authority && hc.assets);
}

TEST(Context, AFailedStepEndsTheBuild) {
  struct Case {
    std::string_view version, dev_url;
    std::string_view feature;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"1.2", "http://localhost:5173", "core", "package version: invalid semantic version \"1.2\""},
      {"1.2.3", "not a url", "core", "development server address: "},
      {"1.2.3", "http://localhost:5173", "no-such",
       "permission catalog: the host defines no permission feature \"no-such\""},
  };
  for (const auto& c : cases) {
    Constants k = constants();
    k.version = c.version;
    k.dev_url = c.dev_url;
    // The span in k points at this array, which lives only for this iteration, exactly as long as
    // k does.
    const std::string_view features[] = {c.feature};
    k.features = features;
    try {
      build_app_context(k, host::AssetSet{});
      // Reached only when no step threw.
      ADD_FAILURE() << c.message;
    } catch (const std::runtime_error& e) {
      // Only the prefix is compared (rfind at 0), so the URL parser's own wording after
      // "development server address: " is left free.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace host::appconfig
