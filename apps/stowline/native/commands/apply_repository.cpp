// Switching the SDK to new repositories: check, save, refresh the TV archive, reset,
// re-initialise, download the package lists, and look for an update.

#include <algorithm>
#include <cctype>

#include "commands.h"
#include "model/repository_url.h"
#include "model/text.h"
#include "model/sdk_operation.h"
#include "model/url_trace.h"
#include "commands/apply_repository.h"
#include "commands/repository.h"
#include "commands/update.h"

namespace stowline {

namespace {

// Sent as `operation` in every progress event built by `progress` and in both
// `sdk-operation-complete` events, the failure one after the package-list download and the success
// one at the end.
constexpr std::string_view kOperation = "apply_repository";
constexpr std::string_view kProgressMessage = "Applying repository configuration";
constexpr std::string_view kApplied =
    "Repository configuration applied and SDK reset completed successfully";
constexpr std::string_view kUpdateNotice = "New updates are available after repository change";
// The `{}` is filled with the client's error text in `download_package_lists`, while
// `kListsRefused` is joined to the body text of a non-2xx reply through `with_cause`.
constexpr std::string_view kListsUnreachable =
    "Failed to download package lists from the new repository. Please check your internet "
    "connection and try again. ({})";
constexpr std::string_view kListsRefused = "Failed to download package lists from the new repository";
// The fallback handed to `read_text_or` when the body text of a failed reply is wanted.
constexpr std::string_view kUnknownError = "Unknown error";

// Only the service steps use this prefix; the URL checks and the save write their lines through
// `trace_line` with no prefix.
void trace(std::string_view text) { trace_line("[apply_repository_url] " + std::string(text)); }

bool ends_with_zip(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.ends_with(".zip");
}

// The texts of the reset or the init step.
struct StepTexts {
  std::string_view label;        // "sdk-start-reset", in the trace lines
  std::string_view error_label;  // "SDK reset", in the trace line of a request error
  std::string_view failed;       // "{failed}: {client's description}"
  std::string_view status;       // "{status}: {status display}"
};

// Pairs each step's trace labels with its two error texts, which are defined elsewhere;
// `post_step` reads all four fields.
constexpr StepTexts kReset{"sdk-start-reset", "SDK reset", kResetStartFailed, kResetStartStatus};
constexpr StepTexts kInit{"sdk-init", "SDK init", kInitFailed, kInitStatus};

// The reset or the init request: its outcome is written down, and a request that is not
// answered or refused ends the run with the step's error text (a reset that did not happen
// must not be announced as done).
host::Task<std::optional<std::string>> post_step(HttpClient& client, std::string url,
                                                 std::optional<nlohmann::json> body,
                                                 Duration limit, const StepTexts& texts) {
  // A transport failure returns `texts.failed` with the client's error. A non-2xx status returns
  // `texts.status` with the status display. The body text is read only for the trace line. Any
  // returned text makes the caller end the run.
  auto response = co_await client.send(
      request(Method::post, std::move(url), std::move(body), limit));
  if (!response) {
    trace(std::string(texts.error_label) + " request error (non-fatal): " + response.error());
    co_return with_cause(texts.failed, response.error());
  }
  trace(std::string(texts.label) + " response status: " + response->status_display());
  if (response->is_success()) {
    // The success stands even when the reply does not parse as JSON; the parsed reply is only
    // traced.
    if (auto reply = co_await response->json())
      trace(std::string(texts.label) + " result: " + korvo::json::debug_text(*reply));
    co_return std::nullopt;
  }
  // The body goes only into the trace line, and the returned text carries just the status display.
  std::string text = co_await read_text_or(*response, kUnknownError);
  trace(std::string(texts.label) + " failed (non-fatal): " + response->status_display() + " - " + text);
  co_return with_cause(texts.status, response->status_display());
}

// The package-list download: nothing, or the command's error text.
host::Task<std::optional<std::string>> download_package_lists(HttpClient& client,
                                                              std::string url, Duration limit) {
  // A POST with no body, limited by the caller's `apply_package_lists` time.
  auto response = co_await client.send(
      request(Method::post, std::move(url), std::nullopt, limit));
  if (!response) {
    trace("Error downloading package lists: " + response.error());
    // Both failure texts are passed back to the caller, which sends them in a failed
    // `sdk-operation-complete` event before returning them.
    co_return fill(kListsUnreachable, {response.error()});
  }
  trace("download-package-lists status: " + response->status_display());
  if (!response->is_success()) {
    std::string text = co_await read_text_or(*response, kUnknownError);
    trace("Failed to download package lists: " + text);
    co_return with_cause(kListsRefused, text);
  }
  trace("Package lists downloaded successfully");
  co_return std::nullopt;
}

}  // namespace

// Steps run in a fixed order with rising progress: 0, the save, 10, the optional TV archive check
// at 15, then 20, reset at 30, a pause, init from 40 to 70, package lists, 85 and 90, the update
// check, and 100. Any progress event that cannot be sent ends the run with its error.
CommandTask apply_repository_url(UiHandle app, std::string korvo_url, std::string tv_url,
                                 ServiceTimings timings) {
  // Captures `app` by reference, which holds across suspensions because coroutine parameters live
  // in the coroutine frame.
  auto progress = [&app](std::uint32_t value) {
    return emit_progress(app, kOperation, value, kProgressMessage);
  };

  // Passwords inside the URLs are hidden in this line and in every later trace of a URL.
  trace_line("apply_repository_url called with korvo_url: " + hide_url_password(korvo_url) +
             ", tv_url: " + hide_url_password(tv_url));
  // The Korvo URL is checked with `false` and the TV URL with `true` as the second argument.
  // Either failure ends the run before any progress is sent or anything is saved.
  if (auto valid = validate_repository_url(korvo_url, false); !valid) {
    trace_line("Korvo URL validation failed: " + valid.error());
    co_return korvo::error("Invalid Korvo repository URL: " + valid.error());
  }
  trace_line("Korvo URL is valid");
  if (auto valid = validate_repository_url(tv_url, true); !valid) {
    trace_line("TV URL validation failed: " + valid.error());
    co_return korvo::error("Invalid TV repository URL: " + valid.error());
  }
  trace_line("TV URL is valid");

  if (auto sent = progress(0); !sent) co_return korvo::error(sent.error());
  // Only the two URLs reach the service through `save_repository_config`. The IoT URL, the current
  // time text and the flag stay local.
  RepositoryConfig config{korvo_url, tv_url, default_iot_repository_url(), utc_now_text(), true};
  trace_line("Calling set_repository_config");
  // A failed save ends the run before the service is reset, so reset and init never run without
  // the new URLs stored.
  auto saved = co_await save_repository_config(config);
  if (!saved) {
    trace_line("set_repository_config failed: " + saved.error());
    co_return korvo::error("Failed to set repository config: " + saved.error());
  }
  trace_line("set_repository_config succeeded: " + *saved);
  if (auto sent = progress(10); !sent) co_return korvo::error(sent.error());

  // The match ignores case. A failed archive check is only traced and the run goes on.
  if (ends_with_zip(tv_url)) {
    trace_line("TV URL is a zip file, checking for updates");
    if (auto sent = progress(15); !sent) co_return korvo::error(sent.error());
    auto checked = co_await run_tv_zip_update();
    if (checked)
      trace_line("TV SDK update check result: " + *checked);
    else
      trace_line("Failed to check for TV SDK update: " + checked.error());
  }
  // Sent whether or not the TV URL is an archive, so the bar always reaches 20 here.
  if (auto sent = progress(20); !sent) co_return korvo::error(sent.error());

  // From here a failure leaves the new configuration saved, because nothing above is undone.
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  // Reset, init and the package-list download all share this one client.
  HttpClient client;

  trace("Calling sdk-start-reset...");
  // A failed reset or init ends the run with its text and sends no `sdk-operation-complete` event,
  // unlike the package-list failure below.
  if (auto failed = co_await post_step(client, *base + "/sdk-start-reset", std::nullopt,
                                       timings.apply_reset, kReset))
    co_return korvo::error(*failed);
  if (auto sent = progress(30); !sent) co_return korvo::error(sent.error());
  // The wait between reset and init comes from `timings.apply_pause`. The two-argument form takes
  // the value from `ServiceTimings{}`.
  co_await host::sleep_for(timings.apply_pause);

  trace("Calling sdk-init...");
  if (auto sent = progress(40); !sent) co_return korvo::error(sent.error());
  // Init sends `sdk_init_body()` as its JSON body; reset sends none.
  if (auto failed = co_await post_step(client, *base + "/sdk-init", sdk_init_body(),
                                       timings.apply_init, kInit))
    co_return korvo::error(*failed);
  if (auto sent = progress(70); !sent) co_return korvo::error(sent.error());

  trace("Downloading package lists from new repository...");
  auto lists_failed = co_await download_package_lists(client, *base + "/download-package-lists",
                                                      timings.apply_package_lists);
  // If sending the failure event fails, that error replaces the package-list text in the answer.
  if (lists_failed) {
    auto sent = emit_event(app, "sdk-operation-complete",
                           {{"message", *lists_failed}, {"operation", kOperation}, {"success", false}});
    if (!sent) co_return korvo::error(sent.error());
    co_return korvo::error(*lists_failed);
  }
  // 85 and 90 go out one after the other with no work between them.
  if (auto sent = progress(85); !sent) co_return korvo::error(sent.error());

  if (auto sent = progress(90); !sent) co_return korvo::error(sent.error());
  trace("Checking for updates after repository change...");
  // A failed check is non-fatal. It is only traced, and the run still completes with success.
  auto available = co_await check_update_available();
  if (!available) {
    trace("Failed to check for updates (non-fatal): " + available.error());
  } else {
    trace(std::string("Update available: ") + (*available ? "true" : "false"));
    // The event goes out first. If it cannot be sent, the run ends with neither the notification
    // nor the completion event.
    if (*available) {
      auto sent = emit_event(app, "update-available", {{"available", true}, {"message", kUpdateNotice}});
      if (!sent) co_return korvo::error(sent.error());
      // The result of the notification is not checked.
      send_notification(app, kNotificationTitle, kUpdateNotice);
    }
  }

  if (auto sent = progress(100); !sent) co_return korvo::error(sent.error());
  // Unlike the failure event, the success event carries no `message`.
  const nlohmann::json complete = {{"operation", kOperation}, {"success", true}};
  if (auto sent = emit_event(app, "sdk-operation-complete", complete); !sent)
    co_return korvo::error(sent.error());
  trace("Repository configuration applied successfully");
  co_return json_answer(std::string(kApplied));
}

// The form without timings. It uses the default `ServiceTimings{}` for every wait and limit.
CommandTask apply_repository_url(UiHandle app, std::string korvo_url, std::string tv_url) {
  return apply_repository_url(std::move(app), std::move(korvo_url), std::move(tv_url),
                              ServiceTimings{});
}

}  // namespace stowline
