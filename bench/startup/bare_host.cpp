// The host with an empty configuration: one window "main" with the host's
// default settings, stowline's placeholder page (the property
// STOWLINE_PLACEHOLDER_PAGE in CMakeLists.txt), no policy, no grants, no page
// scripts, no plug-ins and no commands. The baseline of the start-up benchmark.
#include "host/app.h"
#include "stowline/config/app_context.h"

int main(int argc, char** argv) {
  return host::Builder().args(argc, argv).run(std::function<host::Context()>([] {
    host::Context ctx;
    ctx.identifier = "org.korvo.startup-bare";
    ctx.product_name = "startup-bare";
    ctx.version = "0.1.0";
    ctx.windows.emplace_back();
    ctx.assets = std::make_shared<const host::AssetSet>(stowline::config::page_assets());
    return ctx;
  }));
}
