/*
 * Decides whether a caller may run a command and, if it may, gathers the scope entries its
 * arguments are later checked against. Program commands, which lack the host prefix, are open to
 * local pages and closed to remote ones. A host command needs at least one matching allow grant
 * and no matching deny grant. Its scope then joins the command scopes of the matching grants with
 * the feature's own scope.
 */
#include "host/acl/authority.h"

#include <algorithm>

#include "host/acl/texts.h"

namespace host::acl {

namespace {

bool any_matches(const std::vector<Glob>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const Glob& g) { return g.matches(label); });
}

bool grant_matches(const GrantEntry& g, const Caller& caller) {
  if (!caller.origin.matches(g.origin)) return false;
  // Both label lists are tried, so the caller's webview label or its window label is enough. An
  // empty list matches nothing, so a grant with both lists empty never applies.
  return any_matches(g.webviews, caller.webview) || any_matches(g.windows, caller.window);
}

std::vector<const GrantEntry*> matching(const std::map<std::string, std::vector<GrantEntry>>& table,
                                        std::string_view command, const Caller& caller) {
  std::vector<const GrantEntry*> out;
  const auto it = table.find(std::string(command));
  if (it == table.end()) return out;
  for (const auto& g : it->second) {
    if (grant_matches(g, caller)) out.push_back(&g);
  }
  return out;
}

void append(FeatureScope& to, const FeatureScope& from) {
  to.allow.insert(to.allow.end(), from.allow.begin(), from.allow.end());
  to.deny.insert(to.deny.end(), from.deny.begin(), from.deny.end());
}

}  // namespace

korvo::Result<FeatureScope> Authority::check(std::string_view command, const Caller& caller) const {
  if (!command.starts_with(kCommandPrefix)) {
    if (caller.origin.local) return FeatureScope{};
    return korvo::error(texts::command_not_allowed(command));
  }
  const auto granted = matching(grants_.allowed, command, caller);
  // One matching deny grant refuses the call, even when several allow grants match.
  if (granted.empty() || !matching(grants_.denied, command, caller).empty()) {
    return korvo::error(texts::command_not_allowed(command));
  }

  FeatureScope scope;
  std::vector<std::uint64_t> seen;
  for (const GrantEntry* g : granted) {
    // Grants from the same permission entry share one scope key, so each key's entries are added
    // only once; grants without a scope add nothing.
    if (!g->scope || std::find(seen.begin(), seen.end(), *g->scope) != seen.end()) continue;
    seen.push_back(*g->scope);
    if (const auto it = grants_.command_scopes.find(*g->scope); it != grants_.command_scopes.end()) {
      append(scope, it->second);
    }
  }
  const auto name = split_command_key(command);
  if (name) {
    // Feature scopes belong to no grant: every admitted command of the feature gets them. For
    // example, "plugin:fs|read_file" receives feature_scopes["fs"] after its command scopes.
    if (const auto it = grants_.feature_scopes.find(std::string(name->feature)); it != grants_.feature_scopes.end()) {
      append(scope, it->second);
    }
  }
  return scope;
}

}  // namespace host::acl
