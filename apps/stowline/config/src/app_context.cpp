#include "stowline/config/app_context.h"

#include <charconv>
#include <stdexcept>

#include "korvo/url/url.h"

namespace stowline::config {
namespace {

constexpr std::string_view kDevServerUrl = "http://localhost:5173";
constexpr std::string_view kFrontendDist = "../dist";
constexpr std::string_view kBundleIcons[] = {"icons/32x32.png",      "icons/64x64.png", "icons/128x128.png",
                                             "icons/128x128@2x.png", "icons/icon.ico",  "icons/icon.png"};

template <typename T>
T expect(korvo::Result<T> r, std::string_view what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error());
  return std::move(r).value();
}

// Window "main": settings that differ from the host's defaults are set here,
// the rest are the defaults on purpose.
host::WindowConfig main_window() {
  host::WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Stowline";
  w.create = true;
  w.width = 900;
  w.height = 600;
  w.min_width = 416;
  w.min_height = 309;
  w.center = true;
  w.decorations = false;
  w.transparent = true;
  w.shadow = false;
  w.drag_drop_enabled = true;
  w.use_https_scheme = false;
  w.javascript_enabled = true;
  return w;
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Dot-separated identifiers; numeric ones (when `numeric_rule`) without leading zeros.
bool valid_identifiers(std::string_view s, bool numeric_rule) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = s.find('.', start);
    const std::string_view part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    if (numeric_rule && all_digits(part) && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

korvo::Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  const auto fail = [&] { return korvo::error("invalid semantic version \"" + std::string(text) + "\""); };
  SemanticVersion v;
  std::string_view rest = text;
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return fail();
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre, true)) return fail();
    rest = rest.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return fail();
    const std::string_view num = rest.substr(0, dot);
    if (!all_digits(num) || (num.size() > 1 && num[0] == '0')) return fail();
    const auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), *parts[i]);
    if (ec != std::errc{} || end != num.data() + num.size()) return fail();
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return v;
}

ApplicationContext build_app_context(host::AssetSet assets) {
  ApplicationConfiguration cfg;
  cfg.product_name = kProductName;
  cfg.version = kVersion;
  cfg.identifier = kIdentifier;
  cfg.windows = {main_window()};
  cfg.security.csp = std::string(kContentSecurityPolicy);
  cfg.security.modify_csp = true;
  cfg.security.freeze_prototype = false;
  cfg.global_api = true;
  cfg.build.dev_url = expect(korvo::url::parse(kDevServerUrl), "development server address").href();
  cfg.build.frontend_dist = kFrontendDist;
  cfg.bundle_icons.assign(std::begin(kBundleIcons), std::end(kBundleIcons));

  auto owned_assets = std::make_shared<const host::AssetSet>(std::move(assets));

  PackageInformation package;
  package.name = kProductName;
  package.version = expect(SemanticVersion::parse(kVersion), "package version");
  package.authors = "you";
  package.description = "A desktop application";
  package.crate_name = kProductName;

  auto catalog = expect(permission_catalog(), "permission catalog");
  auto grants = expect(capability_grants(catalog), "capability grants");

  ApplicationContext ctx;
  ctx.configuration = std::move(cfg);
  ctx.package = std::move(package);
  ctx.default_window_icon = WindowIcon{32, 32, window_icon_rgba()};
  ctx.runtime_authority = std::make_shared<const host::acl::Authority>(std::move(catalog), std::move(grants));
  ctx.assets = std::move(owned_assets);
  ctx.host_scripts = host_scripts();
  return ctx;
}

ApplicationContext app_context(host::AssetSet assets) { return build_app_context(std::move(assets)); }

host::Context to_host_context(ApplicationContext ctx) {
  host::Context c;
  ApplicationConfiguration& cfg = ctx.configuration;
  c.identifier = std::move(cfg.identifier);
  c.product_name = std::move(cfg.product_name);
  c.version = std::move(cfg.version);
  c.windows = std::move(cfg.windows);
  c.security = std::move(cfg.security);
  c.global_api = cfg.global_api;
  const SemanticVersion& v = ctx.package.version;
  c.package.name = std::move(ctx.package.name);
  c.package.version = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) +
                      (v.pre.empty() ? "" : "-" + v.pre) + (v.build.empty() ? "" : "+" + v.build);
  c.package.authors = std::move(ctx.package.authors);
  c.package.description = std::move(ctx.package.description);
  c.package.crate_name = std::move(ctx.package.crate_name);
  c.icon = host::Icon{ctx.default_window_icon.width, ctx.default_window_icon.height, ctx.default_window_icon.rgba};
  c.authority = std::move(ctx.runtime_authority);
  c.scripts.assign(ctx.host_scripts.begin(), ctx.host_scripts.end());
  c.assets = std::move(ctx.assets);
  return c;
}

}  // namespace stowline::config
