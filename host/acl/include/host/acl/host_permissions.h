#pragma once
// The permissions the host defines for its own command families and its
// extensions, as catalog features. Programs pick the features they carry.
//
// Every command has a pair of permissions "allow-<command>" and
// "deny-<command>" (underscores written as hyphens) that name it alone, with
// the exceptions each feature's table states; every feature has a default set
// named "default". Feature keys:
//   "core"                 umbrella: its default set joins the nine below
//   "core:app", "core:event", "core:image", "core:menu", "core:path",
//   "core:resources", "core:tray", "core:webview", "core:window"
//   "dialog", "fs", "http", "log", "notification", "opener", "websocket"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/acl/catalog.h"
#include "korvo/result.h"

namespace host::acl {

// Every feature key the host defines, in ascending order.
std::vector<std::string_view> host_feature_keys();

// One feature; fails for a key the host does not define.
korvo::Result<CatalogFeature> host_feature(std::string_view key);

// A catalog of the named features.
korvo::Result<PermissionCatalog> host_catalog(std::span<const std::string_view> keys);

// The reference of the permission that allows one command of a feature:
// ("core:window", "start_dragging") -> "core:window:allow-start-dragging".
std::string allow_reference(std::string_view feature_key, std::string_view command);

}  // namespace host::acl
