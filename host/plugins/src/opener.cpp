// The opener plug-in: a URL goes to the desktop's default handler once the
// opener scope admits it; its page script sends clicked links that open a new
// window the same way.
#include "builtins.h"
#include "common.h"
#include "desktop.h"
#include "host/acl/scope.h"
#include "host/args.h"
#include "host/plugins/plugins.h"
#include "ops.h"

namespace host::plugins {

namespace detail {

korvo::Result<void> open_url(const acl::FeatureScope& scope, const std::string& url) {
  if (auto admitted = acl::UrlScope(scope).check_open(url); !admitted) return admitted;
  return launch_uri(url);
}

}  // namespace detail

Plugin opener() {
  using namespace detail;
  return Plugin{"opener", [](App& app) -> korvo::Result<void> {
                  app.add_page_script(std::string(open_links_js()));
                  add_command(app, acl::command_key("opener", "open_url"), [](Invocation inv) {
                    auto url = required_arg<std::string>(inv, "url", text);
                    if (!url) return inv.reject(url.error());
                    auto with = optional_arg<std::string>(inv, "with", text);
                    if (!with) return inv.reject(with.error());
                    if (*with) return inv.reject("opening a URL with a named application is not supported by this host");
                    auto r = open_url(scope_of(inv), *url);
                    if (!r) return inv.reject(r.error());
                    inv.resolve(nullptr);
                  });
                  return {};
                }};
}

}  // namespace host::plugins
