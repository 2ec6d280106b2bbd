// Extension SDKs and their packages.

#include <algorithm>
#include <cctype>

#include "service/demo_internal.h"

namespace sim::demo {
namespace {

using Impl = DemoService::Impl;

// Turns an unset optional into JSON null instead of leaving the key out, so every key below is
// always present in the answers.
json optional_text(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

// `activate` is sent as the text "true" or "false", while `is_default_extension` stays a JSON
// boolean.
json extension_json(const Extension& e) {
  return {{"id", e.id},
          {"name", e.name},
          {"repository", e.repository},
          {"repotype", e.repotype},
          {"vendor", optional_text(e.vendor)},
          {"description", optional_text(e.description)},
          {"activate", e.active ? "true" : "false"},
          {"lastmodified", e.lastmodified},
          {"is_default_extension", e.is_default},
          {"error", optional_text(e.error)}};
}

// Searches by exact id and returns the first match, or null when no extension has that id. The
// pointer points into `s.extensions`, so it holds only until that vector changes.
const Extension* find_extension(const DemoState& s, const std::string& id) {
  for (const Extension& e : s.extensions) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

Extension* find_extension(DemoState& s, const std::string& id) {
  return const_cast<Extension*>(find_extension(static_cast<const DemoState&>(s), id));
}

// Matches the name exactly and ignores which extension owns the package, so package names are
// looked up across all extensions and the first match wins.
ExtensionPackage* find_package(DemoState& s, const std::string& name) {
  for (ExtensionPackage& p : s.extension_packages) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// `extensionName` falls back to the bare id when the owning extension is gone. `path` is set only
// for an installed package: package "x" of extension "acme" gives `<data_dir>/extensions/acme/x`.
json package_json(const DemoState& s, const ExtensionPackage& p) {
  const Extension* e = find_extension(s, p.extension_id);
  return {{"packageName", p.name},
          {"version", p.version},
          {"description", optional_text(p.description)},
          {"extensionServer", p.extension_id},
          {"extensionName", e ? e->name : p.extension_id},
          {"installed", p.installed},
          {"baseURL", s.extension_base_url + p.extension_id + "/"},
          {"fileName", p.file_name},
          {"size", optional_text(p.size)},
          {"license", optional_text(p.license)},
          {"label", optional_text(p.label)},
          {"depends", optional_text(p.depends)},
          {"attribute", optional_text(p.attribute)},
          {"path", p.installed ? json(s.data_dir + "/extensions/" + p.extension_id + "/" + p.name)
                               : json(nullptr)}};
}

// The package names of a `depends` text: "a, b[>=1.2]" gives a and b.
std::vector<std::string> dependency_names(const std::optional<std::string>& depends) {
  // Splits on commas, cuts each piece at its first '[' and trims spaces. For "a, b[>=1.2]" the
  // piece "a" gives a, and " b[>=1.2]" becomes " b" and then b. Pieces that are empty or only
  // spaces, as in "a,,b" or "", add nothing.
  std::vector<std::string> names;
  if (!depends) return names;
  std::size_t start = 0;
  // `<=` lets the piece after the last comma be read; start then moves past the end and the loop
  // stops.
  while (start <= depends->size()) {
    std::size_t end = depends->find(',', start);
    if (end == std::string::npos) end = depends->size();
    std::string name = depends->substr(start, end - start);
    name = name.substr(0, name.find('['));
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
    start = end + 1;
  }
  return names;
}

// Wraps the reply as {"result": {...}}. `update` copies the keys of `extra` in and replaces
// `success` or `message` if `extra` also has them.
Answer outcome(int status, bool ok, std::string message, json extra = json::object()) {
  json result = {{"success", ok}, {"message", std::move(message)}};
  result.update(extra);
  return {status, {{"result", std::move(result)}}};
}

bool is_url(const std::string& repository) {
  return repository.rfind("http://", 0) == 0 || repository.rfind("https://", 0) == 0;
}

// An identifier made from the name; never one of the fixed path words.
std::string new_extension_id(const DemoState& s, const std::string& name) {
  // Lower-cases letters and digits and turns each run of other characters into one '-', which is
  // dropped at the start and stripped at the end; "My SDK!" gives "my-sdk".
  std::string base;
  for (unsigned char c : name) {
    if (std::isalnum(c)) {
      base += static_cast<char>(std::tolower(c));
    } else if (!base.empty() && base.back() != '-') {
      base += '-';
    }
  }
  while (!base.empty() && base.back() == '-') base.pop_back();
  // "packages" and "refresh" are fixed words of the extension-sdk paths. These two, and an empty
  // base, get the "extension-" prefix.
  if (base.empty() || base == "packages" || base == "refresh") base = "extension-" + base;
  std::string id = base;
  // A taken id gets the first free numeric suffix, starting at 2: "my-sdk", then "my-sdk-2", then
  // "my-sdk-3".
  for (int n = 2; find_extension(s, id); ++n) id = base + "-" + std::to_string(n);
  return id;
}

// name and repository of an add or modify body.
std::optional<std::pair<std::string, std::string>> name_and_repository(const json& body) {
  // A name made only of spaces is refused like an empty one, because find_first_not_of finds
  // nothing in either. The repository only has to be non-empty.
  std::optional<std::string> name = text_of(body, "name");
  std::optional<std::string> repository = text_of(body, "repository");
  if (!name || !repository || name->find_first_not_of(' ') == std::string::npos ||
      repository->empty()) {
    return std::nullopt;
  }
  return std::make_pair(*name, *repository);
}

Answer list_extensions(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  json list = json::array();
  for (const Extension& e : impl.state.extensions) list.push_back(extension_json(e));
  return {200, {{"result", list}}};
}

// Validates before taking the lock. The name check is exact and case-sensitive, so "Acme" and
// "acme" can both exist. The new extension starts active, not default and with no error.
Answer add_extension(Impl& impl, const Call& call) {
  const auto fields = name_and_repository(call.body);
  if (!fields) return outcome(400, false, "A name and a repository are required");
  const auto& [name, repository] = *fields;
  std::lock_guard lock(impl.mu);
  DemoState& s = impl.state;
  for (const Extension& e : s.extensions) {
    if (e.name == name) return outcome(409, false, "An extension SDK named " + name + " exists");
  }
  Extension e{new_extension_id(s, name), name, repository, is_url(repository) ? "http" : "file",
              std::nullopt, std::nullopt, true, now_rfc3339(), false, std::nullopt};
  // Every repository offers one package of tools in this demo.
  ExtensionPackage tools;
  // The name comes from the unique id, so it differs from the tools package of every other added
  // extension; this matters because packages are found by name alone.
  tools.name = e.id + "-tools";
  tools.version = "1.0.0";
  tools.description = "Tools of " + name;
  tools.extension_id = e.id;
  tools.file_name = tools.name + "_1.0.0.zip";
  tools.size = "6 MB";
  tools.label = name + " Tools";
  tools.attribute = "root";
  s.extension_packages.push_back(std::move(tools));
  s.extensions.push_back(e);
  return outcome(201, true, "Extension SDK " + name + " added", {{"extension", extension_json(e)}});
}

Answer modify_extension(Impl& impl, const Call& call) {
  const std::string& id = call.params[0];
  const std::optional<std::string> body_id = text_of(call.body, "id");
  // The body may leave out `id`, but an id it does give must equal the one in the path.
  if (body_id && *body_id != id) {
    return outcome(400, false, "The id in the body does not match the path");
  }
  const auto fields = name_and_repository(call.body);
  if (!fields) return outcome(400, false, "A name and a repository are required");
  std::lock_guard lock(impl.mu);
  Extension* e = find_extension(impl.state, id);
  if (!e) return outcome(404, false, "Extension SDK not found: " + id);
  e->name = fields->first;
  e->repository = fields->second;
  e->repotype = is_url(e->repository) ? "http" : "file";
  e->lastmodified = now_rfc3339();
  // Setting a repository clears any earlier read error, so refresh lists the extension's packages
  // again.
  e->error.reset();
  return outcome(200, true, "Extension SDK " + e->name + " updated",
                 {{"extension", extension_json(*e)}});
}

Answer remove_extension(Impl& impl, const Call& call) {
  const std::string& id = call.params[0];
  std::lock_guard lock(impl.mu);
  DemoState& s = impl.state;
  const Extension* e = find_extension(s, id);
  if (!e) return outcome(404, false, "Extension SDK not found: " + id);
  // The name is copied first because erasing from `s.extensions` invalidates `e`. Every package of
  // the extension is removed with it, installed or not.
  const std::string name = e->name;
  std::erase_if(s.extension_packages, [&](const ExtensionPackage& p) { return p.extension_id == id; });
  std::erase_if(s.extensions, [&](const Extension& x) { return x.id == id; });
  return outcome(200, true, "Extension SDK " + name + " removed");
}

Answer set_activation(Impl& impl, const Call& call, bool active) {
  const std::string& id = call.params[0];
  std::lock_guard lock(impl.mu);
  Extension* e = find_extension(impl.state, id);
  if (!e) return outcome(404, false, "Extension SDK not found: " + id);
  // Only the flag and the timestamp change. The packages stay in place and are just not listed or
  // installable while the extension is inactive.
  e->active = active;
  e->lastmodified = now_rfc3339();
  return outcome(200, true,
                 "Extension SDK " + e->name + (active ? " activated" : " deactivated"),
                 {{"extension", extension_json(*e)}});
}

Answer activate_extension(Impl& impl, const Call& call) { return set_activation(impl, call, true); }
Answer deactivate_extension(Impl& impl, const Call& call) {
  return set_activation(impl, call, false);
}

// Active extensions load their packages; those whose repository fails are reported.
Answer refresh_extensions(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  const DemoState& s = impl.state;
  json loaded = json::array();
  json errors = json::array();
  // Inactive extensions are skipped without a report. An active one with an error adds an entry to
  // `errors` and none of its packages.
  for (const Extension& e : s.extensions) {
    if (!e.active) continue;
    if (e.error) {
      errors.push_back({{"id", e.id}, {"name", e.name}, {"error", *e.error}});
      continue;
    }
    for (const ExtensionPackage& p : s.extension_packages) {
      if (p.extension_id == e.id) loaded.push_back(package_json(s, p));
    }
  }
  return {200, {{"loaded", loaded}, {"errors", errors}}};
}

Answer list_packages(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  const DemoState& s = impl.state;
  json list = json::array();
  // Packages of inactive extensions, and of ids with no extension, are left out.
  for (const ExtensionPackage& p : s.extension_packages) {
    const Extension* e = find_extension(s, p.extension_id);
    if (e && e->active) list.push_back(package_json(s, p));
  }
  return {200, {{"result", list}}};
}

// Installs the package and whatever it depends on that is not installed yet.
Answer install_package(Impl& impl, const Call& call) {
  // `key` marks this package as busy in `impl.busy`, so another install of the same name is
  // refused until the long run ends.
  const std::string& name = call.params[0];
  std::vector<std::string> to_install;
  const std::string key = "package:" + name;
  {
    std::lock_guard lock(impl.mu);
    DemoState& s = impl.state;
    ExtensionPackage* p = find_package(s, name);
    if (!p) return outcome(404, false, "Package not found: " + name);
    const Extension* e = find_extension(s, p->extension_id);
    if (!e || !e->active) {
      return outcome(409, false, "Extension SDK " + (e ? e->name : p->extension_id) +
                                     " is not active");
    }
    if (p->installed) return outcome(200, true, "Package " + name + " is already installed");
    // A depth-first walk over `depends` that skips names which are unknown, already installed or
    // already collected. If a depends on "b, c" and b on "c", to_install grows a, c, b, and the
    // requested package is always first. Only the requested package's extension is checked for
    // being active.
    std::vector<std::string> pending = {name};
    while (!pending.empty()) {
      const std::string next = pending.back();
      pending.pop_back();
      ExtensionPackage* q = find_package(s, next);
      if (!q || q->installed ||
          std::find(to_install.begin(), to_install.end(), next) != to_install.end()) {
        continue;
      }
      to_install.push_back(next);
      for (const std::string& dep : dependency_names(q->depends)) pending.push_back(dep);
    }
    // The busy mark is taken under the same lock as the checks. The lock is released before
    // logging and the long run.
    if (!impl.busy.insert(key).second) {
      return outcome(409, false, "Package " + name + " is already being installed");
    }
  }
  impl.emit(log_line("INFO", "Installing extension package " + name));
  // The run copies the name, key and list, and uses `impl` by reference. Under the lock it finds
  // each package again by name and skips one removed in the meantime, then frees the busy key.
  return impl.run_long({ProgressForm::Kind::process, name}, [&impl, name, key, to_install] {
    {
      std::lock_guard lock(impl.mu);
      for (const std::string& n : to_install) {
        if (ExtensionPackage* q = find_package(impl.state, n)) q->installed = true;
      }
      impl.busy.erase(key);
    }
    std::string message = "Package " + name + " installed";
    // Names after the first are the dependencies; for the example above the message reads "Package
    // a installed with c, b".
    if (to_install.size() > 1) {
      message += " with";
      for (std::size_t i = 1; i < to_install.size(); ++i) {
        message += (i == 1 ? " " : ", ") + to_install[i];
      }
    }
    impl.emit(log_line("INFO", message));
    return outcome(200, true, message, {{"installed", to_install}});
  });
}

Answer uninstall_package(Impl& impl, const Call& call) {
  const std::string& name = call.params[0];
  std::lock_guard lock(impl.mu);
  DemoState& s = impl.state;
  ExtensionPackage* p = find_package(s, name);
  if (!p) return outcome(404, false, "Package not found: " + name);
  if (!p->installed) return outcome(409, false, "Package " + name + " is not installed");
  // Refuses while any installed package names this one directly in its `depends`. The package's
  // extension does not have to be active.
  for (const ExtensionPackage& other : s.extension_packages) {
    if (!other.installed) continue;
    const auto deps = dependency_names(other.depends);
    if (std::find(deps.begin(), deps.end(), name) != deps.end()) {
      return outcome(409, false, "Package " + name + " is required by " + other.name);
    }
  }
  p->installed = false;
  return outcome(200, true, "Package " + name + " uninstalled");
}

}  // namespace

// Built once on first call and returned by reference. A "{}" segment matches any one path segment,
// which the handler reads as `call.params[0]`.
const std::vector<Route>& extension_routes() {
  // Fixed words come before the "{}" routes that would also match them.
  static const std::vector<Route> routes = {
      {"GET", {"extension-sdk"}, list_extensions},
      {"POST", {"extension-sdk"}, add_extension},
      {"POST", {"extension-sdk", "refresh"}, refresh_extensions},
      {"GET", {"extension-sdk", "packages"}, list_packages},
      {"POST", {"extension-sdk", "packages", "{}", "install"}, install_package},
      {"DELETE", {"extension-sdk", "packages", "{}"}, uninstall_package},
      {"PUT", {"extension-sdk", "{}"}, modify_extension},
      {"DELETE", {"extension-sdk", "{}"}, remove_extension},
      {"PUT", {"extension-sdk", "{}", "activate"}, activate_extension},
      {"PUT", {"extension-sdk", "{}", "deactivate"}, deactivate_extension},
  };
  return routes;
}

}  // namespace sim::demo
