#pragma once
// Capability grants: which host commands a page may call, from which window,
// and inside which scopes. Built once from the application context and only
// read afterwards.
//
// Host commands are named "plugin:<feature>|<command>", e.g. "plugin:window|close".
// Any other name is one of the program's own commands.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/acl/glob.h"
#include "korvo/result.h"

namespace host::acl {

inline constexpr std::string_view kCommandPrefix = "plugin:";

struct CommandName {
  std::string_view feature;
  std::string_view command;
};

// "plugin:" + feature + "|" + command.
std::string command_key(std::string_view feature, std::string_view command);
// The feature and command of a host command key; nothing for a program command.
std::optional<CommandName> split_command_key(std::string_view key);

// Where a granted page may come from: the program's own pages, or remote pages
// whose URL matches a pattern.
class Origin {
 public:
  static Origin local() { return Origin{}; }
  static korvo::Result<Origin> remote(std::string_view url_pattern);

  bool is_local() const { return !remote_.has_value(); }
  const Glob* remote_pattern() const { return remote_ ? &*remote_ : nullptr; }

 private:
  std::optional<Glob> remote_;
};

// The page a call comes from: the program's own pages are local; anything
// else is remote and known by its URL.
struct PageOrigin {
  bool local = true;
  std::string_view url;

  bool matches(const Origin& granted) const;
};

// One grant of one command.
struct GrantEntry {
  std::vector<Glob> windows;   // window-label patterns
  std::vector<Glob> webviews;  // webview-label patterns
  Origin origin = Origin::local();
  std::optional<std::uint64_t> scope;  // key into CapabilityGrants::command_scopes

  // Builds a grant from pattern texts; fails only on a malformed pattern.
  static korvo::Result<GrantEntry> make(const std::vector<std::string>& windows,
                                        const std::vector<std::string>& webviews = {}, Origin origin = Origin::local(),
                                        std::optional<std::uint64_t> scope = std::nullopt);
};

// stowline's configuration calls the same record a command grant.
using CommandGrant = GrantEntry;

// Allowed and denied entries of a scope; each entry is a JSON object with one
// member (`path` for file-system entries, `url` for URL entries). A denied
// entry overrides every allowed one.
struct FeatureScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;

  bool operator==(const FeatureScope&) const = default;
};

struct CapabilityGrants {
  std::map<std::string, std::vector<GrantEntry>> allowed;  // by command key
  std::map<std::string, std::vector<GrantEntry>> denied;
  std::map<std::uint64_t, FeatureScope> command_scopes;
  std::map<std::string, FeatureScope> feature_scopes;  // by feature ("fs", "opener", ...)

  // Number of grants over all allowed keys.
  std::size_t allowed_grant_count() const;
};

}  // namespace host::acl
