/*
 * Tests Authority::check, which decides whether a caller, given by window label, webview label and
 * page origin, may run a command and which scope applies. A sample grant table holds plain,
 * doubled, glob-label, webview-only, remote-origin, denied and scoped grants, and a parameterised
 * table runs callers against it. Other tests check that command and feature scopes are joined in
 * that order, that a doubled grant changes nothing, and how command keys are built and split.
 */
#include <gtest/gtest.h>

#include "host/acl/authority.h"
#include "scope_values.h"

namespace host::acl {
namespace {

// A failed GrantEntry::make marks the test as failed through EXPECT_TRUE before the result is
// unwrapped.
GrantEntry grant(std::vector<std::string> windows, std::vector<std::string> webviews = {},
                 Origin origin = Origin::local(), std::optional<std::uint64_t> scope = std::nullopt) {
  auto g = GrantEntry::make(windows, webviews, std::move(origin), scope);
  EXPECT_TRUE(g.ok());
  return std::move(g).value();
}

Origin remote(std::string_view pattern) {
  auto o = Origin::remote(pattern);
  EXPECT_TRUE(o.ok());
  return std::move(o).value();
}

using test::url;

// A small grant table with one of each kind of rule.
Authority sample_authority() {
  CapabilityGrants g;
  g.allowed["plugin:window|close"] = {grant({"main", "repository"})};
  // The same grant twice, as two permissions can give it.
  g.allowed["plugin:window|is_maximized"] = {grant({"main", "repository"}), grant({"main", "repository"})};
  // A label glob: "tool-42" matches, while "main" does not.
  g.allowed["plugin:window|set_title"] = {grant({"tool-*"})};
  // With no window patterns and only a webview pattern, the caller is admitted by its webview
  // label.
  g.allowed["plugin:webview|print"] = {grant({}, {"preview"})};
  g.allowed["plugin:event|emit"] = {grant({"main"}, {}, remote("https://docs.example.org/*"))};
  g.allowed["plugin:window|destroy"] = {grant({"*"})};
  // destroy is allowed for every window but denied for "main", and the denial wins.
  g.denied["plugin:window|destroy"] = {grant({"main"})};
  // Scope id 1 links this grant to command_scopes[1].
  g.allowed["plugin:opener|open_url"] = {grant({"main"}, {}, Origin::local(), 1)};
  g.command_scopes[1] = FeatureScope{{url("https://tracker.example.org/new")}, {}};
  // The feature scope applies to every opener command, on top of any command scope.
  g.feature_scopes["opener"] = FeatureScope{{url("mailto:*")}, {url("mailto:root@*")}};
  return Authority({}, std::move(g));
}

struct GateCase {
  std::string name;  // of the case
  std::string command;
  std::string window;
  std::string webview;
  bool local;
  std::string page_url;
  bool admitted;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class Gate : public testing::TestWithParam<GateCase> {};

TEST_P(Gate, AdmitsOrRefuses) {
  const auto& c = GetParam();
  const Authority authority = sample_authority();
  const auto r = authority.check(c.command, Caller{c.window, c.webview, PageOrigin{c.local, c.page_url}});
  EXPECT_EQ(r.ok(), c.admitted);
  if (!r.ok()) {
    // Every refusal gives the same message, whatever the reason.
    EXPECT_EQ(r.error(), "Command " + c.command + " not allowed by ACL");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gate,
    testing::Values(
        GateCase{"granted_main", "plugin:window|close", "main", "main", true, "", true},
        GateCase{"granted_second_window", "plugin:window|close", "repository", "repository", true, "", true},
        GateCase{"other_window_label", "plugin:window|close", "settings", "settings", true, "", false},
        GateCase{"label_prefix_is_not_a_match", "plugin:window|close", "main2", "main2", true, "", false},
        GateCase{"not_granted", "plugin:window|set_size", "main", "main", true, "", false},
        GateCase{"malformed_host_command", "plugin:window", "main", "main", true, "", false},
        GateCase{"doubled_grant", "plugin:window|is_maximized", "main", "main", true, "", true},
        GateCase{"doubled_grant_other_label", "plugin:window|is_maximized", "x", "x", true, "", false},
        GateCase{"glob_window", "plugin:window|set_title", "tool-42", "tool-42", true, "", true},
        GateCase{"glob_window_miss", "plugin:window|set_title", "main", "main", true, "", false},
        GateCase{"webview_pattern", "plugin:webview|print", "main", "preview", true, "", true},
        GateCase{"webview_pattern_miss", "plugin:webview|print", "preview", "main", true, "", false},
        GateCase{"local_grant_remote_page", "plugin:window|close", "main", "main", false, "https://evil.example/", false},
        GateCase{"remote_grant_matching_page", "plugin:event|emit", "main", "main", false, "https://docs.example.org/a", true},
        GateCase{"remote_grant_other_page", "plugin:event|emit", "main", "main", false, "https://evil.example/", false},
        GateCase{"remote_grant_local_page", "plugin:event|emit", "main", "main", true, "", false},
        GateCase{"denial_overrides", "plugin:window|destroy", "main", "main", true, "", false},
        GateCase{"denial_other_label", "plugin:window|destroy", "repository", "repository", true, "", true},
        GateCase{"own_command_any_window", "install_sdk", "anything", "anything", true, "", true},
        GateCase{"own_command_remote_page", "install_sdk", "main", "main", false, "https://evil.example/", false}));

TEST(GateScope, CommandScopeThenFeatureScope) {
  const Authority authority = sample_authority();
  const auto r = authority.check("plugin:opener|open_url", Caller{"main", "main", PageOrigin{}});
  ASSERT_TRUE(r.ok()) << r.error();
  // The command scope's entries come before the feature scope's entries.
  EXPECT_EQ(r->allow, (std::vector<nlohmann::json>{url("https://tracker.example.org/new"), url("mailto:*")}));
  EXPECT_EQ(r->deny, (std::vector<nlohmann::json>{url("mailto:root@*")}));
}

TEST(GateScope, DoubledGrantChangesNothing) {
  Authority single = sample_authority();
  CapabilityGrants g = single.grants();
  // Removing one of the two copies must leave each result, including its scope, unchanged.
  g.allowed["plugin:window|is_maximized"].pop_back();
  const Authority once({}, std::move(g));
  for (std::string label : {"main", "repository", "other"}) {
    const Caller caller{label, label, PageOrigin{}};
    const auto a = single.check("plugin:window|is_maximized", caller);
    const auto b = once.check("plugin:window|is_maximized", caller);
    EXPECT_EQ(a.ok(), b.ok()) << label;
    if (a.ok() && b.ok()) {
      EXPECT_EQ(*a, *b) << label;
    }
  }
}

TEST(CommandKey, SplitsHostCommands) {
  EXPECT_EQ(command_key("window", "close"), "plugin:window|close");
  const auto n = split_command_key("plugin:window|close");
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->feature, "window");
  EXPECT_EQ(n->command, "close");
  // These lack the prefix, lack the command, have an empty feature and have an empty command.
  for (std::string_view bad : {"close", "plugin:window", "plugin:|close", "plugin:window|"}) {
    EXPECT_FALSE(split_command_key(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace host::acl
