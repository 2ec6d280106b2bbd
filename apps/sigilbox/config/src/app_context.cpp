#include "sigilbox/config/app_context.h"

#include <nlohmann/json.hpp>

namespace sigilbox::config {

// constants.json as the build compiled it in.
extern const std::string_view constants_json[];

namespace {

constexpr std::string_view kBundleIcons[] = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                             "icons/icon.icns", "icons/icon.ico"};

// Window "main": the page draws the frame, title bar and corners on a
// transparent window; every setting not named here keeps the host's default.
host::WindowConfig main_window() {
  host::WindowConfig w;
  w.label = std::string(kMainWindow);
  w.url = "index.html";
  w.title = "Sigilbox";
  w.width = 900;
  w.height = 600;
  w.min_width = 400;
  w.min_height = 300;
  w.center = true;
  w.transparent = true;
  w.decorations = false;
  w.shadow = false;
  w.theme = "dark";
  return w;
}

}  // namespace

std::string_view issue_report_url() {
  static const std::string url = nlohmann::json::parse(constants_json[0]).at("issueReportUrl").get<std::string>();
  return url;
}

ApplicationContext build_app_context(host::AssetSet assets) {
  host::appconfig::Constants k;
  k.product_name = kProductName;
  k.version = kVersion;
  k.identifier = kIdentifier;
  k.windows = {main_window()};
  k.global_api = true;  // security keeps the host's defaults: no policy text
  k.bundle_icons = kBundleIcons;
  k.icon = WindowIcon{32, 32, window_icon_rgba()};
  k.host_scripts = host_scripts();
  return host::appconfig::build_app_context(k, permission_catalog, capability_grants, std::move(assets));
}

}  // namespace sigilbox::config
