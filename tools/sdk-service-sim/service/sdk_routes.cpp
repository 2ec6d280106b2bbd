// SDK versions, installed packages, install/uninstall/reset/update and the
// repository settings.

#include <algorithm>
#include <cstdlib>

#include "service/demo_internal.h"

namespace sim::demo {
namespace {

using Impl = DemoService::Impl;

// Appends the core revision as a last part: "10.0" with revision 2 gives "10.0.2".
std::string revisioned(const std::string& version, int revision) {
  return version + "." + std::to_string(revision);
}

// The development group that an install label names: the web UI passes "TV" for
// the TV SDK and "<version> <group>" for the others.
std::string group_of_label(const std::optional<std::string>& label) {
  // Matches substrings, case-sensitively, testing "TV" first. A label holding both "TV" and
  // "IOT-Headed" counts as TV, and no label or any other label falls back to Korvo.
  if (!label) return kKorvo;
  if (label->find("TV") != std::string::npos) return kTv;
  if (label->find("IOT-Headed") != std::string::npos) return kIot;
  return kKorvo;
}

// Needs an exact match of group and version, and returns null when the list has no such SDK.
Sdk* find_sdk(DemoState& s, const std::string& group, const std::string& version) {
  for (Sdk& sdk : s.sdks) {
    if (sdk.group == group && sdk.version == version) return &sdk;
  }
  return nullptr;
}

std::string sdk_name(const Sdk& sdk) { return sdk.group + " SDK " + sdk.version; }

Answer installed_packages(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  json rows = json::array();
  // One row per package of each installed SDK's group, in SDK list order. The version joins the
  // SDK version with the shared core revision.
  for (const Sdk& sdk : impl.state.sdks) {
    if (!sdk.installed) continue;
    for (const CorePackage& p : impl.state.sdk_packages) {
      if (p.group != sdk.group) continue;
      rows.push_back({{"DevGroup", sdk.group},
                      {"Package", p.name},
                      {"Version", revisioned(sdk.version, impl.state.core_revision)},
                      {"PlatformVersions", {sdk.version}}});
    }
  }
  return {200, {{"result", rows}}};
}

Answer installed_tools(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  json platforms = json::array();
  // Collects each installed version once, across all groups. Every tool row gets this same list;
  // the list is empty when no SDK is installed, and the tools are listed anyway.
  for (const Sdk& sdk : impl.state.sdks) {
    if (sdk.installed && std::find(platforms.begin(), platforms.end(), sdk.version) ==
                             platforms.end()) {
      platforms.push_back(sdk.version);
    }
  }
  json rows = json::array();
  for (const CorePackage& t : impl.state.tools) {
    rows.push_back({{"DevGroup", t.group},
                    {"Package", t.name},
                    {"Version", t.version},
                    {"PlatformVersions", platforms}});
  }
  return {200, {{"result", rows}}};
}

Answer installed_groups(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  json groups = json::array();
  for (const Sdk& sdk : impl.state.sdks) {
    // Each group appears once, in the order of its first installed SDK in the list.
    if (sdk.installed && std::find(groups.begin(), groups.end(), sdk.group) == groups.end()) {
      groups.push_back(sdk.group);
    }
  }
  return {200, {{"result", groups}}};
}

Answer installed_tool_groups(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  json groups = json::array();
  for (const CorePackage& t : impl.state.tools) {
    if (std::find(groups.begin(), groups.end(), t.group) == groups.end()) groups.push_back(t.group);
  }
  return {200, {{"result", groups}}};
}

Answer install_status(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  json rows = json::array();
  for (const Sdk& sdk : impl.state.sdks) {
    // Lists every SDK, whether installed or not.
    rows.push_back({{"DevGroup", sdk.group},
                    {"PlatformVersion", sdk.version},
                    {"Installed", sdk.installed}});
  }
  return {200, {{"result", rows}}};
}

// "korvo" lists the Korvo and the IoT-headed platforms, "tv-brevane" the TV ones;
// newest first, since clients take the first entry as the newest.
Answer platform_versions(Impl& impl, const Call& call) {
  const std::optional<std::string> profile = call.request.query("profile");
  if (!profile) return refuse(400, "Query parameter `profile` is required");
  std::lock_guard lock(impl.mu);
  std::vector<std::string> versions;
  // IoT versions are appended only when Korvo does not already offer them, so a shared version
  // appears once.
  if (*profile == "korvo") {
    versions = available_versions(impl.state, kKorvo);
    for (const std::string& v : available_versions(impl.state, kIot)) {
      if (std::find(versions.begin(), versions.end(), v) == versions.end()) versions.push_back(v);
    }
  } else if (*profile == "tv-brevane") {
    versions = available_versions(impl.state, kTv);
  } else {
    return refuse(404, "Unknown profile: " + *profile);
  }
  // strtod reads only the leading number, so "10.0" sorts before "9.5". "10.0.1" and "10.0" both
  // read as 10 and, because the sort is stable, keep their earlier order.
  std::stable_sort(versions.begin(), versions.end(), [](const std::string& a, const std::string& b) {
    return std::strtod(a.c_str(), nullptr) > std::strtod(b.c_str(), nullptr);
  });
  return {200, json(versions)};
}

Answer sdk_path(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  return {200, {{"result", impl.state.sdk_path}}};
}

// Install and uninstall share every step but the direction.
Answer change_sdk(Impl& impl, const Call& call, bool install) {
  // A missing body (null) is accepted and means the defaults: the Korvo group and no version.
  if (!call.body.is_null() && !call.body.is_object()) {
    return refuse(400, "The request body must be a JSON object");
  }
  // `version` and `label` may be absent or null, but any other value that is not text is refused,
  // not ignored.
  for (const char* key : {"version", "label"}) {
    if (call.body.is_object() && call.body.contains(key) && !call.body[key].is_string() &&
        !call.body[key].is_null()) {
      return refuse(400, std::string("`") + key + "` must be a text");
    }
  }
  const std::optional<std::string> version = text_of(call.body, "version");
  const std::optional<std::string> label = text_of(call.body, "label");
  const std::string group = group_of_label(label);
  const std::string verb = install ? "install" : "uninstall";

  Sdk target;
  std::string key;
  {
    std::lock_guard lock(impl.mu);
    Sdk* sdk = nullptr;
    if (version) {
      sdk = find_sdk(impl.state, group, *version);
      if (!sdk) return refuse(404, "No " + group + " SDK " + *version + " is available");
    } else {
      // Without a version: the newest one, or for an uninstall the newest installed one.
      for (Sdk& s : impl.state.sdks) {
        // Takes the first SDK of the group in list order. For an install that SDK may already be
        // installed, which then answers with success below; an uninstall looks only at installed
        // SDKs.
        if (s.group == group && (install || s.installed)) {
          sdk = &s;
          break;
        }
      }
      if (!sdk) return refuse(409, "No " + group + " SDK is installed");
    }
    // Installing again counts as success, while uninstalling again gives 409.
    if (sdk->installed == install) {
      return install ? success(sdk_name(*sdk) + " is already installed")
                     : refuse(409, sdk_name(*sdk) + " is not installed");
    }
    // The key names both group and version: different SDKs may change at the same time, but one
    // SDK only once at a time.
    key = "sdk:" + sdk->group + ":" + sdk->version;
    if (!impl.busy.insert(key).second) {
      return refuse(409, "An operation on " + sdk_name(*sdk) + " is already running");
    }
    // A copy is kept so no pointer into `sdks` is used after the lock is released.
    target = *sdk;
  }

  const std::string name = sdk_name(target);
  impl.emit(log_line("INFO", (install ? "Installing " : "Uninstalling ") + name));
  // The progress form is named by the label, else the version, else "SDK"; the server test expects
  // the process id "10.0 Korvo" from its label.
  const ProgressForm form{ProgressForm::Kind::process, label ? *label : version ? *version : "SDK"};
  return impl.run_long(form, [&impl, target, key, install, name, verb] {
    {
      std::lock_guard lock(impl.mu);
      find_sdk(impl.state, target.group, target.version)->installed = install;
      impl.busy.erase(key);
    }
    impl.emit(log_line("INFO", name + (install ? " installed" : " uninstalled")));
    // The verb plus "ation" gives "installation completed" or "uninstallation completed".
    return success(name + " " + verb + "ation completed");
  });
}

Answer install_sdk(Impl& impl, const Call& call) { return change_sdk(impl, call, true); }
Answer uninstall_sdk(Impl& impl, const Call& call) { return change_sdk(impl, call, false); }

// A reset removes the installed SDKs; the init that follows puts the baseline back.
Answer start_reset(Impl& impl, const Call&) {
  {
    std::lock_guard lock(impl.mu);
    // Any running operation, an update included, blocks a reset.
    if (!impl.busy.empty()) return refuse(409, "Another SDK operation is running");
    // Marks every SDK uninstalled, baseline or not; only init brings the baseline back.
    for (Sdk& sdk : impl.state.sdks) sdk.installed = false;
    impl.state.reset_pending = true;
  }
  impl.emit(log_line("WARN", "SDK reset: installed SDKs removed"));
  return success("SDK reset started");
}

Answer init_sdk(Impl& impl, const Call& call) {
  // Unlike install, init needs an object body. A missing `platform` means "linux", but a platform
  // that is not text is refused.
  if (!call.body.is_object()) return refuse(400, "The request body must be a JSON object");
  const auto platform_member = call.body.find("platform");
  if (platform_member != call.body.end() && !platform_member->is_string()) {
    return refuse(400, "`platform` must be a text");
  }
  const std::string platform = text_of(call.body, "platform").value_or("linux");
  {
    std::lock_guard lock(impl.mu);
    if (!impl.busy.empty()) return refuse(409, "Another SDK operation is running");
    // Only baseline SDKs are set installed and the others keep their state, so after a reset they
    // stay uninstalled.
    for (Sdk& sdk : impl.state.sdks) {
      if (sdk.baseline) sdk.installed = true;
    }
    impl.state.reset_pending = false;
  }
  impl.emit(log_line("INFO", "SDK initialized for " + platform));
  return success("SDK initialized for " + platform);
}

Answer available_update(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  return {200, {{"updateAvailable", impl.state.update_available},
                {"currentRevision", impl.state.core_revision}}};
}

Answer update_sdk(Impl& impl, const Call&) {
  {
    std::lock_guard lock(impl.mu);
    if (!impl.state.update_available) return success("The SDK is already up to date");
    if (!impl.busy.insert("update").second) return refuse(409, "An update is already running");
  }
  impl.emit(log_line("INFO", "Updating the SDK"));
  return impl.run_long({ProgressForm::Kind::starter, "update"}, [&impl] {
    int revision = 0;
    {
      std::lock_guard lock(impl.mu);
      // The revision goes up only when the run finishes: from 2 the message reads "SDK updated to
      // revision 3". Later updates answer "already up to date" until a download from another
      // repository sets the flag again.
      revision = ++impl.state.core_revision;
      impl.state.update_available = false;
      impl.busy.erase("update");
    }
    const std::string message = "SDK updated to revision " + std::to_string(revision);
    impl.emit(log_line("INFO", message));
    return success(message);
  });
}

Answer update_tv_zip(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  std::string lower = impl.state.tv_repository;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The suffix check ignores case, so "tv.ZIP" counts. The length test comes first because compare
  // throws std::out_of_range when its position is past the end.
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".zip") != 0) {
    return success("The TV repository is not a zip archive; nothing to update");
  }
  return success("TV SDK archive " + impl.state.tv_repository + " is up to date");
}

Answer repository_infos(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  // Always two entries: the platform repository first and the TV repository second.
  return {200, {{"result", {impl.state.platform_repository, impl.state.tv_repository}}}};
}

Answer save_repository_infos(Impl& impl, const Call& call) {
  const std::optional<std::string> platform = text_of(call.body, "updateUrl");
  const std::optional<std::string> tv = text_of(call.body, "updateTvUrl");
  // Both keys must be texts, and neither setting changes unless both are.
  if (!platform || !tv) return refuse(400, "`updateUrl` and `updateTvUrl` must be texts");
  {
    std::lock_guard lock(impl.mu);
    impl.state.platform_repository = *platform;
    impl.state.tv_repository = *tv;
  }
  impl.emit(log_line("INFO", "Repository settings saved"));
  return success("Repository settings saved");
}

// New package lists from another platform repository bring an SDK update.
Answer download_package_lists(Impl& impl, const Call&) {
  std::string from;
  {
    std::lock_guard lock(impl.mu);
    from = impl.state.platform_repository;
    // Only a repository that differs from the last download's raises the flag. Downloading again
    // from the same one leaves the flag as it is and never clears it.
    if (from != impl.state.downloaded_from) impl.state.update_available = true;
    impl.state.downloaded_from = from;
  }
  impl.emit(log_line("INFO", "Package lists downloaded from " + from));
  return success("Package lists downloaded from " + from);
}

}  // namespace

// Built once on first call and returned by reference; every path here is one fixed segment.
const std::vector<Route>& sdk_routes() {
  static const std::vector<Route> routes = {
      {"GET", {"installed-pkg-list"}, installed_packages},
      {"GET", {"installed-other-pkg-list"}, installed_tools},
      {"GET", {"installed-dev-group-list"}, installed_groups},
      {"GET", {"installed-other-dev-group-list"}, installed_tool_groups},
      {"GET", {"sdk-install-status"}, install_status},
      {"GET", {"available-platform-versions"}, platform_versions},
      {"GET", {"sdk-path"}, sdk_path},
      {"POST", {"sdk-install"}, install_sdk},
      {"POST", {"sdk-uninstall"}, uninstall_sdk},
      {"POST", {"sdk-start-reset"}, start_reset},
      {"POST", {"sdk-init"}, init_sdk},
      {"GET", {"available-update"}, available_update},
      {"POST", {"update"}, update_sdk},
      {"POST", {"update-tv-zip"}, update_tv_zip},
      {"GET", {"sdk-repository-infos"}, repository_infos},
      {"POST", {"sdk-repository-infos"}, save_repository_infos},
      {"POST", {"download-package-lists"}, download_package_lists},
  };
  return routes;
}

}  // namespace sim::demo
