/*
 * Turns a program's Constants into an ApplicationContext, and that into the host's Context.
 * build_app_context copies the plain settings, parses the development address and the version,
 * then builds the permission catalog and the grants resolved against it. It wraps authority and
 * assets in shared pointers, and any failed step throws through expect with a prefix naming that
 * step. SemanticVersion::parse splits off build metadata at the first "+", then the pre-release at
 * the first "-", then reads three dotted numbers.
 */
#include "host/appconfig/app_context.h"

#include <charconv>

#include "host/acl/host_permissions.h"
#include "korvo/url/url.h"

namespace host::appconfig {
namespace {

// The characters a version identifier may hold: ASCII digits, letters and "-".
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
    // Catches leading, trailing and doubled dots, as in "a..b".
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    // Leading zeros are refused only in numeric pre-release parts: "-01" fails while "+001"
    // passes, because build metadata is checked without this rule.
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
  // The "+" is split off first so that a "-" inside build metadata is not read as a pre-release:
  // "1.2.3+a-b" gives build "a-b" and no pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return fail();
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(rest.substr(dash + 1));
    // Only the first "-" splits, so "1.2.3-rc-1" gives pre-release "rc-1"; "1.2.3-" leaves it
    // empty and fails.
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
    // from_chars reports out of range past 2^64-1, so "99999999999999999999" fails here instead of
    // wrapping.
    if (ec != std::errc{} || end != num.data() + num.size()) return fail();
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return v;
}

// Writes back the form parse accepts; because parse refuses leading zeros, a parsed version's text
// equals its input.
std::string SemanticVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) +
         (pre.empty() ? "" : "-" + pre) + (build.empty() ? "" : "+" + build);
}

korvo::Result<host::acl::PermissionCatalog> permission_catalog(const Constants& k) {
  return host::acl::host_catalog(k.features);
}

korvo::Result<host::acl::CapabilityGrants> capability_grants(const Constants& k,
                                                             const host::acl::PermissionCatalog& catalog) {
  return host::acl::resolve_grants(catalog, k.capabilities, k.platform);
}

ApplicationContext build_app_context(const Constants& k, host::AssetSet assets) {
  ApplicationConfiguration cfg;
  cfg.product_name = k.product_name;
  cfg.version = k.version;
  cfg.identifier = k.identifier;
  cfg.windows = k.windows;
  cfg.security = k.security;
  cfg.global_api = k.global_api;
  cfg.build.dev_url = expect(korvo::url::parse(k.dev_url), "development server address").href();
  cfg.build.frontend_dist = k.frontend_dist;
  cfg.bundle_icons.assign(k.bundle_icons.begin(), k.bundle_icons.end());

  PackageInformation package;
  package.name = k.product_name;
  package.version = expect(SemanticVersion::parse(k.version), "package version");
  package.authors = k.authors;
  package.description = k.description;
  package.crate_name = k.product_name;

  auto catalog = expect(permission_catalog(k), "permission catalog");
  // The grants are resolved against the catalog, so the catalog must be built first.
  auto grants = expect(capability_grants(k, catalog), "capability grants");

  ApplicationContext ctx;
  ctx.configuration = std::move(cfg);
  ctx.package = std::move(package);
  // Only the span is copied, not the pixels, so the icon still refers to the constants' data, as
  // do the host scripts.
  ctx.default_window_icon = k.icon;
  ctx.runtime_authority = std::make_shared<const host::acl::Authority>(std::move(catalog), std::move(grants));
  ctx.assets = std::make_shared<const host::AssetSet>(std::move(assets));
  ctx.host_scripts = k.host_scripts;
  return ctx;
}

// Takes the context by value and moves its strings out; the package version goes back to text
// through text(), e.g. "1.2.3-rc.1".
host::Context to_host_context(ApplicationContext ctx) {
  host::Context c;
  ApplicationConfiguration& cfg = ctx.configuration;
  c.identifier = std::move(cfg.identifier);
  c.product_name = std::move(cfg.product_name);
  c.version = std::move(cfg.version);
  c.windows = std::move(cfg.windows);
  c.security = std::move(cfg.security);
  c.global_api = cfg.global_api;
  c.package.name = std::move(ctx.package.name);
  c.package.version = ctx.package.version.text();
  c.package.authors = std::move(ctx.package.authors);
  c.package.description = std::move(ctx.package.description);
  c.package.crate_name = std::move(ctx.package.crate_name);
  c.icon = host::Icon{ctx.default_window_icon.width, ctx.default_window_icon.height, ctx.default_window_icon.rgba};
  c.authority = std::move(ctx.runtime_authority);
  c.scripts.assign(ctx.host_scripts.begin(), ctx.host_scripts.end());
  c.assets = std::move(ctx.assets);
  return c;
}

}  // namespace host::appconfig
