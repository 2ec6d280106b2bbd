#pragma once
// The compiled-in configuration sigilbox runs from: identity, window "main",
// the default window icon, the runtime authority (the features whose
// permissions the host defines and the capabilities granted of them), the page
// and the four page scripts (the core API, then dialog, log and opener). Pages
// get no content security policy. The context is built once per process on the
// context thread; read-only afterwards.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/acl/authority.h"
#include "host/appconfig/app_context.h"
#include "host/assets.h"

namespace sigilbox::config {

inline constexpr std::string_view kProductName = "sigilbox";
inline constexpr std::string_view kVersion = "10.1.2";
// Also the key of the single-instance check.
inline constexpr std::string_view kIdentifier = "com.vexa.sigilbox";

// The windows the grants cover: "main" from the configuration and the
// certificate-creation window made at run time.
inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kCertificateWindow = "certificate-creation";

// sigilbox's configuration, from which host::appconfig builds its context (see
// build_app_context there); every call builds it anew from constants.
host::appconfig::Constants constants();

// The default window icon's 4,096 bytes.
std::span<const std::uint8_t> window_icon_rgba();

// The page both windows show (a one-page placeholder until the web front end
// is embedded, see CMakeLists.txt).
host::AssetSet page_assets();

}  // namespace sigilbox::config
