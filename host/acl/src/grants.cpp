/*
 * Builds and splits host command keys, parses granted origins and grant patterns, and counts the
 * allowed grants.
 */
#include "host/acl/grants.h"

namespace host::acl {

std::string command_key(std::string_view feature, std::string_view command) {
  std::string key(kCommandPrefix);
  key.append(feature).append("|").append(command);
  return key;
}

std::optional<CommandName> split_command_key(std::string_view key) {
  if (!key.starts_with(kCommandPrefix)) return std::nullopt;
  key.remove_prefix(kCommandPrefix.size());
  const auto bar = key.find('|');
  // Splits at the first '|'. "plugin:fs|" and "plugin:|read" give nothing, while the command part
  // may itself hold further '|' characters.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == key.size()) return std::nullopt;
  return CommandName{key.substr(0, bar), key.substr(bar + 1)};
}

korvo::Result<Origin> Origin::remote(std::string_view url_pattern) {
  auto glob = Glob::parse(url_pattern);
  if (!glob) return korvo::error(glob.error());
  Origin o;
  o.remote_ = std::move(glob).value();
  return o;
}

bool PageOrigin::matches(const Origin& granted) const {
  // A local grant admits only local pages; a remote grant admits only remote pages whose URL
  // matches its pattern.
  if (granted.is_local()) return local;
  return !local && granted.remote_pattern()->matches(url);
}

namespace {

korvo::Result<void> parse_all(const std::vector<std::string>& texts, std::vector<Glob>& out) {
  for (const auto& text : texts) {
    auto glob = Glob::parse(text);
    if (!glob) return korvo::error(glob.error());
    out.push_back(std::move(glob).value());
  }
  return {};
}

}  // namespace

korvo::Result<GrantEntry> GrantEntry::make(const std::vector<std::string>& windows,
                                           const std::vector<std::string>& webviews, Origin origin,
                                           std::optional<std::uint64_t> scope) {
  GrantEntry g;
  g.origin = std::move(origin);
  g.scope = scope;
  // The first malformed pattern fails the whole grant; window patterns are parsed before webview
  // patterns.
  if (auto r = parse_all(windows, g.windows); !r) return korvo::error(r.error());
  if (auto r = parse_all(webviews, g.webviews); !r) return korvo::error(r.error());
  return g;
}

std::size_t CapabilityGrants::allowed_grant_count() const {
  std::size_t n = 0;
  for (const auto& [key, list] : allowed) n += list.size();
  return n;
}

}  // namespace host::acl
