// Installed packages: the SDK packages, then the other installed packages (tools).

#include "commands.h"
#include "model/installed_packages.h"
#include "commands/service.h"

namespace stowline {

namespace {
constexpr std::string_view kFetchSdk = "Failed to fetch installed packages";
constexpr std::string_view kParseSdk = "Failed to parse installed packages";
constexpr std::string_view kFetchOther = "Failed to fetch other installed packages";
constexpr std::string_view kParseOther = "Failed to parse other installed packages";
}  // namespace

// Two GETs on one client in order: SDK list first, then the other list. Either failure ends the
// command with no rows. Rows are tagged "SDK" and then "Tool" in that order.
CommandTask get_installed_packages() {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());

  auto sdk = co_await fetch_json(client, request(Method::get, *base + "/installed-pkg-list"),
                                 kFetchSdk, kParseSdk);
  if (!sdk) co_return korvo::error(sdk.error());
  auto other = co_await fetch_json(
      client, request(Method::get, *base + "/installed-other-pkg-list"), kFetchOther, kParseOther);
  if (!other) co_return korvo::error(other.error());

  std::vector<PackageRow> rows;
  append_package_rows(*sdk, "SDK", rows);
  append_package_rows(*other, "Tool", rows);
  co_return record_answer(rows);
}

}  // namespace stowline
