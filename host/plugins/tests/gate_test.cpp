// The gate as the host runs it, and the scopes of the opener and HTTP.
#include <gtest/gtest.h>

#include "common.h"
#include "host/acl/texts.h"
#include "host/plugins/testing.h"
#include "ops.h"

namespace host::plugins::detail {
namespace {

// A failed make counts as a test failure, and the value is still taken.
acl::GrantEntry grant(std::vector<std::string> windows) {
  auto g = acl::GrantEntry::make(windows);
  EXPECT_TRUE(g.ok());
  return std::move(g).value();
}

// The second is_maximized grant duplicates the first. read_file is allowed for every window
// through "*" but denied for "main".
acl::Authority authority() {
  acl::CapabilityGrants g;
  g.allowed["plugin:window|close"] = {grant({"main", "repository"})};
  g.allowed["plugin:window|is_maximized"] = {grant({"main", "repository"}), grant({"main", "repository"})};
  g.allowed["plugin:fs|read_file"] = {grant({"*"})};
  g.denied["plugin:fs|read_file"] = {grant({"main"})};
  return acl::Authority({}, std::move(g));
}

struct GateCase {
  std::string command, window;
  bool local;
  bool admitted;
};

// A refusal always carries the text "Command <command> not allowed by ACL". A call that is not
// local is refused even from a granted window, and a denial wins over a "*" grant.
TEST(PluginsGate, DeniesByDefaultAndFollowsTheGrants) {
  const auto a = authority();
  const std::vector<GateCase> cases = {
      {"plugin:window|close", "main", true, true},
      {"plugin:window|close", "repository", true, true},
      {"plugin:window|close", "settings", true, false},         // other window label
      {"plugin:window|close", "main", false, false},            // remote page, local grant
      {"plugin:window|is_maximized", "repository", true, true}, // doubled grant
      {"plugin:window|set_size", "main", true, false},          // not granted
      {"plugin:fs|read_file", "main", true, false},             // denial overrides
      {"plugin:fs|read_file", "other", true, true},
      {"plugin:nothing|here", "main", true, false},
  };
  for (const auto& c : cases) {
    const CommandCall call{c.command, c.window, c.window, "app://localhost", c.local, nullptr};
    const auto r = admit(&a, call);
    EXPECT_EQ(r.ok(), c.admitted) << c.command << " from " << c.window << (c.local ? "" : " (remote)");
    if (!r) {
      EXPECT_EQ(r.error(), "Command " + c.command + " not allowed by ACL");
    }
  }
}

// A null authority refuses with the same text as a missing grant.
TEST(PluginsGate, WithoutAnAuthorityEveryHostCommandIsRefused) {
  const CommandCall call{"plugin:window|close", "main", "main", "app://localhost", true, nullptr};
  const auto r = admit(nullptr, call);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Command plugin:window|close not allowed by ACL");
}

// The two texts have to differ.
TEST(PluginsTexts, RefusalAndUnsupportedDiffer) {
  EXPECT_EQ(not_supported("plugin:tray|new"), "Command plugin:tray|new is not supported by this host");
  EXPECT_NE(not_supported("plugin:tray|new"), acl::texts::command_not_allowed("plugin:tray|new"));
}

// Each pattern becomes an allow entry keyed "url".
acl::FeatureScope urls(std::vector<std::string> allow) {
  acl::FeatureScope s;
  for (auto& u : allow) s.allow.push_back({{"url", u}});
  return s;
}

TEST(PluginsOpener, ChecksTheScopeBeforeTheDefaultHandler) {
  const auto scope = urls({"mailto:*", "tel:*", "http://*", "https://*"});
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://issues.example.org/new", true}, {"http://example.org", true}, {"mailto:dev@example.org", true},
      {"tel:+491234", true},                    {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
      {"ftp://example.org", false},             {"HTTPS://example.org", false}, {"", false},
  };
  for (const auto& [url, admitted] : cases) {
    // The record is process-wide and keeps entries from earlier tests, so only the growth is
    // compared.
    const auto before = testing::launched_urls().size();
    const auto r = open_url(scope, url);
    EXPECT_EQ(r.ok(), admitted) << url;
    if (admitted) {
      ASSERT_EQ(testing::launched_urls().size(), before + 1) << url;
      EXPECT_EQ(testing::launched_urls().back(), url);
    } else {
      EXPECT_EQ(r.error(), "Not allowed to open url " + url);
      EXPECT_EQ(testing::launched_urls().size(), before) << url;
    }
  }
}

// A pattern without a wildcard matches only that exact text, so neither a shorter path nor an
// added query is admitted.
TEST(PluginsOpener, SingleAddressScopeOpensOnlyThatAddress) {
  const auto scope = urls({"https://issues.example.org/new"});
  EXPECT_TRUE(open_url(scope, "https://issues.example.org/new").ok());
  EXPECT_FALSE(open_url(scope, "https://issues.example.org/").ok());
  EXPECT_FALSE(open_url(scope, "https://issues.example.org/new?x=1").ok());
}

// Even the loopback address is refused when the scope is empty.
TEST(PluginsHttp, EmptyScopeRefusesEveryUrl) {
  for (std::string url : {"http://127.0.0.1:12346/api/v1/sdk", "https://example.org/", "file:///etc/passwd"}) {
    const auto r = prepare_http_request({{"method", "GET"}, {"url", url}}, acl::FeatureScope{});
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error(), "URL not allowed by scope: " + url);
  }
}

// The port wildcard admits any port, but only on host 127.0.0.1. PATCH is refused. A POST body of
// the bytes "{}" is admitted, while "a" is refused. A config without a url gets the shape error.
TEST(PluginsHttp, RequestsInsideTheScope) {
  const auto scope = urls({"http://127.0.0.1:*/api/*"});
  struct Case {
    nlohmann::json config;
    std::string error;  // empty: admitted
  };
  const std::vector<Case> cases = {
      {{{"method", "GET"}, {"url", "http://127.0.0.1:12346/api/v1"}}, ""},
      {{{"url", "http://127.0.0.1:1/api/x"}, {"data", nlohmann::json::array({'{', '}'})}, {"method", "POST"}}, ""},
      {{{"method", "GET"}, {"url", "http://127.0.0.2:12346/api/v1"}},
       "URL not allowed by scope: http://127.0.0.2:12346/api/v1"},
      {{{"method", "PATCH"}, {"url", "http://127.0.0.1:1/api/x"}}, "the method PATCH is not supported by this host"},
      {{{"method", "POST"}, {"url", "http://127.0.0.1:1/api/x"}, {"data", nlohmann::json::array({'a'})}},
       "request bodies other than JSON are not supported by this host"},
      {{{"method", "GET"}}, "expected {method, url, headers, data}"},
  };
  for (const auto& c : cases) {
    const auto r = prepare_http_request(c.config, scope);
    EXPECT_EQ(r.ok(), c.error.empty()) << c.config.dump();
    if (!r.ok()) {
      EXPECT_EQ(r.error(), c.error) << c.config.dump();
    }
  }
}

}  // namespace
}  // namespace host::plugins::detail
