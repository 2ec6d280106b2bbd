#pragma once
// The compiled-in configuration stowline runs from: identity, window "main",
// the page security policy, the default window icon, the runtime authority
// (the features whose permissions the host defines and the capabilities
// granted of them), the page and the eight host scripts (the core API, then
// dialog, fs, http, log, notification, opener and websocket). The context is
// built once per process on the context thread; read-only afterwards.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/acl/authority.h"
#include "host/appconfig/app_context.h"
#include "host/assets.h"

namespace stowline::config {

inline constexpr std::string_view kProductName = "stowline";
inline constexpr std::string_view kVersion = "10.1.2";
inline constexpr std::string_view kIdentifier = "com.brevane.korvo.stowline";

// Pages may reach their own origin and the SDK service's fallback port only.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self' http://127.0.0.1:12346 http://localhost:12346; "
    "img-src 'self' data:; style-src 'self' 'unsafe-inline'";

// stowline's configuration, from which host::appconfig builds its context (see
// build_app_context there); every call builds it anew from constants.
host::appconfig::Constants constants();

// The default window icon's 4,096 bytes.
std::span<const std::uint8_t> window_icon_rgba();

// The page the program shows: the web front end, or a one-page placeholder
// ("/index.html") in programs built for start-up comparisons (see CMakeLists.txt).
host::AssetSet page_assets();

}  // namespace stowline::config
