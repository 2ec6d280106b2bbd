// SDK reset and update: the commands that drive the SDK service as a whole.

#include "commands/update.h"

#include "korvo/net/resolve.h"
#include "korvo/url/url.h"
#include "commands/repository.h"

namespace stowline {

namespace {

#ifdef _WIN32
// Chosen at build time: Windows builds send "win32" as the "platform" of the init body, and every
// other build sends "linux".
constexpr std::string_view kServicePlatform = "win32";
#else
constexpr std::string_view kServicePlatform = "linux";
#endif

// Operation name carried by every progress event that `sdk_reset` emits, so the window can tell
// reset progress apart from update progress.
constexpr std::string_view kResetOperation = "sdk_reset";
constexpr std::string_view kInitParse = "Failed to parse SDK initialization response";
// Serves twice: as the message of the 100% step and as the answer when the init reply has no
// string "status".
constexpr std::string_view kResetDone = "SDK reset completed successfully";

// Passed to `fetch_json` for "/available-update": the first text covers a request that could not
// be sent, the second a reply that is not JSON.
constexpr std::string_view kUpdateCheckFailed = "Failed to check for updates";
constexpr std::string_view kUpdateCheckParse = "Failed to parse update check response";

// Operation and process names of every event built by `update_progress`.
constexpr std::string_view kUpdateOperation = "install_update";
constexpr std::string_view kUpdateProcess = "SDK Update";
constexpr std::string_view kUpdateStart = "Starting SDK update";
constexpr std::string_view kUpdateDone = "SDK update completed successfully";
constexpr std::string_view kUpdateFailedMessage = "SDK update failed";
constexpr std::string_view kUpdateSendFailed = "Failed to send update installation request";
// Joined with the status display by `with_cause` when "/update" answers with a non-success status.
constexpr std::string_view kUpdateStatus = "SDK update failed with status";
// Both notices go out under `kNotificationTitle`; a request that could not be sent at all gets
// neither notice.
constexpr std::string_view kUpdateSucceededNotice = "The Korvo SDK has been successfully updated.";
constexpr std::string_view kUpdateFailedNotice = "The Korvo SDK update has failed.";
// Returned before any progress event is emitted, so a failed reachability check leaves the window
// without a start step.
constexpr std::string_view kRepositoryUnreachable =
    "Unable to reach the SDK repository. Please check your internet connection and try again.";

// `kTvZipDone` is the answer when the TV zip reply has no string "message".
constexpr std::string_view kTvZipFailed = "Failed to check for TV SDK update";
constexpr std::string_view kTvZipStatus = "Failed to check for TV SDK update with status";
constexpr std::string_view kTvZipParse = "Failed to parse TV SDK update response";
constexpr std::string_view kTvZipDone = "TV SDK update check completed";

// Total is fixed at 100, so `progress` is a percentage; for example `update_progress(100,
// kUpdateDone)` reports 100 of 100 under the update operation.
ProgressEvent update_progress(std::uint32_t progress, std::string_view message) {
  return ProgressEvent{std::string(kUpdateOperation), std::string(kUpdateProcess), progress, 100,
                       std::string(kPercentFormat),   std::string(message),        std::nullopt};
}

// Whether every http(s) repository URL's host resolves in time; other URLs are skipped.
host::Task<bool> repositories_reachable(const RepositoryConfig& config,
                                        const korvo::net::Lookup& lookup, Duration limit) {
  // The Korvo URL is checked first and then the TV URL; the first failing URL returns false
  // without resolving the other one.
  for (const std::string* text : {&config.korvo_repository_url, &config.tv_repository_url}) {
    auto url = korvo::url::parse(*text);
    // A URL that fails to parse, or one with a scheme other than http or https, is skipped and so
    // counts as reachable.
    if (!url) continue;
    if (url->scheme != "http" && url->scheme != "https") continue;
    if (!url->has_host() || url->host.empty()) co_return false;
    // Uses the URL's port, or the scheme's default when none is given; an empty result fails the
    // check.
    auto port = url->port_or_default();
    if (!port) co_return false;
    // A lookup that outlasts the limit is abandoned; its late answer is dropped.
    auto found = co_await korvo::net::resolve(
        url->hostname(), *port, std::chrono::duration_cast<std::chrono::milliseconds>(limit), lookup);
    // An empty result means the lookup failed or ran past `limit`; either case counts as
    // unreachable.
    if (!found) co_return false;
  }
  // Also reached when both URLs were skipped.
  co_return true;
}

}  // namespace

// The proxy is sent as JSON null, and core apps are not skipped.
nlohmann::json sdk_init_body() {
  return {{"platform", kServicePlatform},
          {"proxy", nullptr},
          {"skipCoreApps", false},
          {"forceReinstall", true}};
}

// Runs the steps in order: progress 0 and 10, POST "/sdk-start-reset", progress 20, POST
// "/sdk-init", then 60, 80 and 100 with a `reset_step` wait between each pair. Any failed emit or
// request ends the command with that error.
CommandTask sdk_reset(UiHandle app, ServiceTimings timings) {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());

  for (auto [value, message] : {std::pair<std::uint32_t, std::string_view>{0, "Starting SDK reset"},
                                {10, "Resetting SDK configuration"}}) {
    if (auto sent = emit_progress(app, kResetOperation, value, message); !sent)
      co_return korvo::error(sent.error());
  }

  // Sent with no body. A transport failure yields `kResetStartFailed` with the client's
  // description; a non-success status yields `kResetStartStatus` with the status.
  auto started = co_await send_request(
      client, request(Method::post, *base + "/sdk-start-reset"),
      kResetStartFailed);
  if (!started) co_return korvo::error(started.error());
  if (!started->is_success())
    co_return korvo::error(with_cause(kResetStartStatus, started->status_display()));

  if (auto sent = emit_progress(app, kResetOperation, 20, "Initializing SDK"); !sent)
    co_return korvo::error(sent.error());
  auto init = co_await send_request(
      client, request(Method::post, *base + "/sdk-init", sdk_init_body()), kInitFailed);
  if (!init) co_return korvo::error(init.error());
  // The answer is judged as soon as it arrives, so that a refused init never shows the
  // steps that announce a completed reset.
  if (!init->is_success()) co_return korvo::error(with_cause(kInitStatus, init->status_display()));
  // Parsed only after a success status, so a non-JSON reply fails with `kInitParse` while the
  // window still shows 20%.
  auto reply = co_await read_json(*init, kInitParse);
  if (!reply) co_return korvo::error(reply.error());

  if (auto sent = emit_progress(app, kResetOperation, 60, "Downloading package lists"); !sent)
    co_return korvo::error(sent.error());
  // The 60% and 80% steps are timed waits, not progress reported by the service; tests pass
  // shorter `ServiceTimings`.
  co_await host::sleep_for(timings.reset_step);
  if (auto sent = emit_progress(app, kResetOperation, 80, "Installing core applications"); !sent)
    co_return korvo::error(sent.error());
  co_await host::sleep_for(timings.reset_step);
  if (auto sent = emit_progress(app, kResetOperation, 100, kResetDone); !sent)
    co_return korvo::error(sent.error());

  // Answers with the service's "status" string if the reply has one, otherwise with `kResetDone`.
  const std::string* status = string_member(*reply, "status");
  co_return json_answer(status ? *status : std::string(kResetDone));
}

// Command entry point, using the default timings.
CommandTask sdk_reset(UiHandle app) { return sdk_reset(std::move(app), ServiceTimings{}); }

// Gives true only when the reply is an object whose "updateAvailable" is the boolean true. A
// missing member, a non-boolean such as "yes", or a non-object reply gives false, not an error.
host::Task<korvo::Result<bool>> check_update_available() {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  auto reply = co_await fetch_json(client, request(Method::get, *base + "/available-update"),
                                   kUpdateCheckFailed, kUpdateCheckParse);
  if (!reply) co_return korvo::error(reply.error());
  // `end()` stands in for "not found" so that `find` is only called on an object.
  auto it = reply->is_object() ? reply->find("updateAvailable") : reply->end();
  co_return it != reply->end() && it->is_boolean() && it->get<bool>();
}

CommandTask check_for_update() {
  auto available = co_await check_update_available();
  if (!available) co_return korvo::error(available.error());
  // The boolean is sent to the window as plain JSON.
  co_return json_answer(*available);
}

// Runs in this order: find the service, read the repository config, check that the repositories
// resolve, then emit 0%, POST "/update" and report the outcome.
CommandTask install_update(UiHandle app, ServiceTimings timings, korvo::net::Lookup lookup) {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());

  // Read again on each call, so URLs changed by the repository commands take effect on the next
  // update.
  RepositoryConfig config = co_await read_repository_config();
  if (!co_await repositories_reachable(config, lookup, timings.repository_resolve))
    co_return korvo::error(std::string(kRepositoryUnreachable));

  if (auto sent = emit_progress_event(app, update_progress(0, kUpdateStart)); !sent)
    co_return korvo::error(sent.error());
  auto response = co_await send_request(
      client, request(Method::post, *base + "/update"), kUpdateSendFailed);
  if (!response) {
    // The window already shows the start: it learns of the end as of a refused update.
    if (auto sent = emit_progress_event(app, update_progress(0, kUpdateFailedMessage)); !sent)
      co_return korvo::error(sent.error());
    co_return korvo::error(response.error());
  }

  // A non-success status gets a failure event and a notice; the result of `send_notification` is
  // not checked.
  if (!response->is_success()) {
    if (auto sent = emit_progress_event(app, update_progress(0, kUpdateFailedMessage)); !sent)
      co_return korvo::error(sent.error());
    send_notification(app, kNotificationTitle, kUpdateFailedNotice);
    co_return korvo::error(with_cause(kUpdateStatus, response->status_display()));
  }

  // On success the reply body is never read. The window gets the 100% event, then
  // "sdk-operation-complete" carrying {"operation":"update","success":true}, then the notice.
  if (auto sent = emit_progress_event(app, update_progress(100, kUpdateDone)); !sent)
    co_return korvo::error(sent.error());
  const nlohmann::json complete = {{"operation", "update"}, {"success", true}};
  if (auto sent = emit_event(app, "sdk-operation-complete", complete); !sent)
    co_return korvo::error(sent.error());
  send_notification(app, kNotificationTitle, kUpdateSucceededNotice);
  co_return json_answer(std::string(kUpdateDone));
}

// Command entry point, using the default limits and the system host name lookup.
CommandTask install_update(UiHandle app) {
  return install_update(std::move(app), ServiceTimings{}, korvo::net::system_lookup);
}

// POSTs "/update-tv-zip"; a send failure or a non-success status becomes an error text, otherwise
// the reply's "message" string is used, or `kTvZipDone` when there is none.
host::Task<korvo::Result<std::string>> run_tv_zip_update() {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  auto response = co_await send_request(
      client, request(Method::post, *base + "/update-tv-zip"), kTvZipFailed);
  if (!response) co_return korvo::error(response.error());
  if (!response->is_success())
    co_return korvo::error(with_cause(kTvZipStatus, response->status_display()));
  auto reply = co_await read_json(*response, kTvZipParse);
  if (!reply) co_return korvo::error(reply.error());
  const std::string* message = string_member(*reply, "message");
  co_return message ? *message : std::string(kTvZipDone);
}

CommandTask update_tv_zip() {
  // The message is sent to the window as a JSON string.
  auto message = co_await run_tv_zip_update();
  if (!message) co_return korvo::error(message.error());
  co_return json_answer(*message);
}

}  // namespace stowline
