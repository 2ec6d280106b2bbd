// SDK versions and status: what the service offers, what is installed, where the SDK lives.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "commands.h"
#include "model/sdk_versions.h"
#include "commands/service.h"

namespace stowline {

namespace {

using Versions = std::vector<std::string>;

// Shared by `get_sdk_status` and by the status request of
// `get_available_platform_versions_with_status`.
constexpr std::string_view kStatusFetch = "Failed to fetch SDK status";
constexpr std::string_view kStatusParse = "Failed to parse SDK status";
// Used by `get_available_sdk_versions`, which also fetches "/sdk-install-status" and differs from
// `get_sdk_status` only in these texts and its trace lines.
constexpr std::string_view kAvailableFetch = "Failed to fetch available SDK versions";
constexpr std::string_view kAvailableParse = "Failed to parse available SDK versions";
constexpr std::string_view kPlatformFetch = "Failed to fetch available platform versions";
constexpr std::string_view kPlatformParse = "Failed to parse available platform versions";
constexpr std::string_view kKorvoFetch = "Failed to fetch Korvo versions";
constexpr std::string_view kKorvoParse = "Failed to parse Korvo versions";
constexpr std::string_view kTvFetch = "Failed to fetch TV versions";
constexpr std::string_view kTvParse = "Failed to parse TV versions";
constexpr std::string_view kPathFetch = "Failed to fetch SDK path";
constexpr std::string_view kPathParse = "Failed to parse SDK path";
// Answer of `get_sdk_path` when the reply has no string "result".
constexpr std::string_view kDefaultSdkPath = "/opt/korvo-sdk";

// Each helper prefixes trace lines with its command's name so that lines from concurrent commands
// can be told apart.
void trace_platform(std::string_view text) {
  trace_line("[get_available_platform_versions] " + std::string(text));
}
void trace_with_status(std::string_view text) {
  trace_line("[get_available_platform_versions_with_status] " + std::string(text));
}

// The profile is encoded before it is joined, so it stays a single query value;
// `get_available_platform_versions_with_status` calls this with "korvo" and with "tv-brevane".
std::string platform_versions_url(const std::string& base, std::string_view profile) {
  return base + "/available-platform-versions?profile=" + korvo::net::encode_query_value(profile);
}

// The answer of `get_available_platform_versions_with_status`.
struct PlatformVersionsWithStatus {
  Versions korvo_versions;
  Versions tv_versions;
  // Built from the map that `installed_versions_from_status` returns, so it is always a JSON
  // object, even when that map is empty.
  nlohmann::json installed_versions;  // key -> installed flag

  // The field names given here are the keys that `record_answer` writes, so the window sees
  // snake_case keys.
  static constexpr auto json_record() {
    using R = PlatformVersionsWithStatus;
    using korvo::json::field;
    return korvo::json::record("PlatformVersionsWithStatus",
                               field("korvo_versions", &R::korvo_versions),
                               field("tv_versions", &R::tv_versions),
                               field("installed_versions", &R::installed_versions));
  }
};

// What one of the concurrent requests of `get_available_platform_versions_with_status` gave.
struct Outcome {
  // Index of the request: 0 is Korvo versions, 1 is TV versions, 2 is SDK status. It is the slot
  // the value goes into.
  int which = 0;
  // When `ok` is false, `error` holds the text and `value` stays null.
  bool ok = false;
  std::string error;
  nlohmann::json value;
};
using OutcomeChannel =
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, Outcome)>;

// One request, run apart from the command so that the command can answer on the first failure
// without waiting for the others; the command then cancels the client, which ends the others.
host::Task<void> fetch_into(HttpClient client, int which, HttpRequest request,
                            std::string_view fetch_text, std::string_view parse_text, bool versions,
                            std::shared_ptr<OutcomeChannel> channel) {
  // Starts as a failure, so only a parsed reply sets `ok`.
  Outcome outcome{which, false, {}, {}};
  auto response = co_await send_request(client, std::move(request), fetch_text);
  if (!response) {
    outcome.error = response.error();
  } else if (versions) {
    auto list = co_await read_typed<Versions>(*response, parse_text);
    if (list) outcome.value = *list;
    outcome.ok = list.ok();
    if (!list) outcome.error = list.error();
  } else {
    auto value = co_await read_json(*response, parse_text);
    if (value) outcome.value = std::move(value).value();
    outcome.ok = value.ok();
    if (!value) outcome.error = value.error();
  }
  // `try_send` does not wait. The channel has room for three outcomes and each of the three
  // senders sends once, so every outcome fits even after the command has stopped receiving.
  channel->try_send(boost::system::error_code{}, std::move(outcome));
}

}  // namespace

// Answers with the status JSON exactly as the service returned it.
CommandTask get_sdk_status() {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  auto status = co_await fetch_json(client, request(Method::get, *base + "/sdk-install-status"),
                                    kStatusFetch, kStatusParse);
  if (!status) co_return korvo::error(status.error());
  co_return json_answer(*status);
}

CommandTask get_available_sdk_versions() {
  trace_line("[get_available_sdk_versions] Starting...");
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  auto status = co_await fetch_json(client, request(Method::get, *base + "/sdk-install-status"),
                                    kAvailableFetch, kAvailableParse);
  if (!status) co_return korvo::error(status.error());
  trace_line("[get_available_sdk_versions] Response: " + korvo::json::debug_text(*status));
  co_return json_answer(*status);
}

// Traces each step. The reply status is only traced, and the body must parse as a list of strings,
// otherwise the error is `kPlatformParse`.
CommandTask get_available_platform_versions(std::string profile) {
  trace_platform("Starting for profile: " + profile);
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  trace_platform("API base URL: " + *base);
  std::string url = platform_versions_url(*base, profile);
  trace_platform("Requesting: " + url);
  auto response = co_await send_request(client, request(Method::get, url), kPlatformFetch);
  if (!response) co_return korvo::error(response.error());
  trace_platform("Response status: " + response->status_display());
  auto versions = co_await read_typed<Versions>(*response, kPlatformParse);
  if (!versions) co_return korvo::error(versions.error());
  trace_platform("Response versions: " + korvo::json::debug_text(*versions));
  co_return record_answer(*versions);
}

// Starts three requests at once and collects their outcomes in arrival order. The first failure
// answers with its error and cancels the rest; otherwise it merges both version lists with the
// installed flags taken from the status.
CommandTask get_available_platform_versions_with_status() {
  trace_with_status("Starting...");
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  trace_with_status("API base URL: " + *base);
  trace_with_status("Fetching data in parallel...");

  HttpClient client;
  auto executor = co_await boost::asio::this_coro::executor;
  // Capacity 3 matches the three requests, so none of them waits on a full channel.
  auto channel = std::make_shared<OutcomeChannel>(executor, 3);
  boost::asio::co_spawn(executor,
                        fetch_into(client, 0, request(Method::get, platform_versions_url(*base, "korvo")),
                                   kKorvoFetch, kKorvoParse, true, channel),
                        boost::asio::detached);
  boost::asio::co_spawn(executor,
                        fetch_into(client, 1, request(Method::get, platform_versions_url(*base, "tv-brevane")),
                                   kTvFetch, kTvParse, true, channel),
                        boost::asio::detached);
  boost::asio::co_spawn(executor,
                        fetch_into(client, 2, request(Method::get, *base + "/sdk-install-status"),
                                   kStatusFetch, kStatusParse, false, channel),
                        boost::asio::detached);
  // Slots are filled by `which`, so the order in which answers arrive does not matter.
  nlohmann::json values[3];
  for (int received = 0; received < 3; ++received) {
    Outcome outcome = co_await channel->async_receive(boost::asio::use_awaitable);
    if (!outcome.ok) {
      client.cancel();  // the requests still under way are not waited for, nor left running
      co_return korvo::error(outcome.error);
    }
    values[outcome.which] = std::move(outcome.value);
  }
  PlatformVersionsWithStatus answer;
  // Both slots hold lists that were already checked as strings in `fetch_into`, so converting them
  // back cannot fail on shape.
  answer.korvo_versions = values[0].get<Versions>();
  answer.tv_versions = values[1].get<Versions>();
  const nlohmann::json& status = values[2];

  trace_with_status("Korvo versions: " + korvo::json::debug_text(answer.korvo_versions));
  trace_with_status("TV versions: " + korvo::json::debug_text(answer.tv_versions));
  trace_with_status("SDK status: " + korvo::json::debug_text(status));
  trace_with_status("Advanced SDK DevGroups: " + render_advanced_dev_groups());

  std::vector<std::string> lines;
  // `lines` collects the reasoning of the derivation as trace text, which is logged right after.
  auto installed = installed_versions_from_status(status, lines);
  for (const auto& line : lines) trace_with_status(line);
  trace_with_status("Final installed_versions: " + render_installed_versions(installed));
  // Set to an empty object first, so an empty map answers {} rather than null.
  answer.installed_versions = nlohmann::json::object();
  for (const auto& [key, flag] : installed) answer.installed_versions[key] = flag;
  co_return record_answer(answer);
}

// Falls back to `kDefaultSdkPath` when the reply has no string "result".
CommandTask get_sdk_path() {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  auto reply = co_await fetch_json(client, request(Method::get, *base + "/sdk-path"), kPathFetch,
                                   kPathParse);
  if (!reply) co_return korvo::error(reply.error());
  const std::string* path = string_member(*reply, "result");
  co_return json_answer(path ? *path : std::string(kDefaultSdkPath));
}

}  // namespace stowline
