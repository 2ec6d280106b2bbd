#include "stowline/config/app_context.h"

namespace stowline::config {
namespace {

constexpr std::string_view kBundleIcons[] = {"icons/32x32.png",      "icons/64x64.png", "icons/128x128.png",
                                             "icons/128x128@2x.png", "icons/icon.ico",  "icons/icon.png"};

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

}  // namespace

ApplicationContext build_app_context(host::AssetSet assets) {
  host::appconfig::Constants k;
  k.product_name = kProductName;
  k.version = kVersion;
  k.identifier = kIdentifier;
  k.windows = {main_window()};
  k.security.csp = std::string(kContentSecurityPolicy);
  k.security.modify_csp = true;
  k.security.freeze_prototype = false;
  k.global_api = true;
  k.bundle_icons = kBundleIcons;
  k.icon = WindowIcon{32, 32, window_icon_rgba()};
  k.host_scripts = host_scripts();
  return host::appconfig::build_app_context(k, permission_catalog, capability_grants, std::move(assets));
}

ApplicationContext app_context(host::AssetSet assets) { return build_app_context(std::move(assets)); }

}  // namespace stowline::config
