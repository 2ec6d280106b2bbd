// Repository configuration: read, save, reset and probe the platform and TV repository URLs.

#include "commands/repository.h"

#include <chrono>

#include "korvo/url/url.h"
#include "model/repository_defaults.h"
#include "model/sdk_operation.h"
#include "model/url_trace.h"

namespace stowline {

namespace {

constexpr std::string_view kSaved = "Repository configuration saved successfully";
constexpr std::string_view kRepositoryResetDone = "Repository configuration reset to defaults";
constexpr std::string_view kSetFailed = "Failed to set repository config";
constexpr std::string_view kResetFailed = "Failed to reset repository config";
// Used by `post_repository_urls` when `show_body` is false, with the status display as its cause.
constexpr std::string_view kResetStatus = "Failed to reset repository config with status";
constexpr std::string_view kUnknownServerError = "Unknown server error";
constexpr std::string_view kReturningDefaults = "Returning default repository config";

// The IoT URL is always the built-in one, and the time text is taken at the call.
RepositoryConfig config_with(std::string korvo_url, std::string tv_url) {
  return RepositoryConfig{std::move(korvo_url), std::move(tv_url),
                          builtin_iot_repository_url(), utc_now_text(), true};
}

RepositoryConfig built_in_config() {
  return config_with(builtin_platform_repository_url(), builtin_tv_repository_url());
}

// The reply with every text in it shown as a trace shows a URL.
nlohmann::json for_trace(const nlohmann::json& value) {
  if (value.is_string()) return hide_url_password(value.get_ref<const std::string&>());
  if (!value.is_structured()) return value;
  nlohmann::json copy = value;
  for (auto& element : copy) element = for_trace(element);
  return copy;
}

// Only the two URLs go out. On success the answer is an empty text, which callers replace with
// their own. With `show_body` the error carries the status display and the body text. Without it,
// only `kResetStatus` and the status display.
host::Task<korvo::Result<std::string>> post_repository_urls(const std::string& korvo_url,
                                                            const std::string& tv_url,
                                                            std::string_view failed_text,
                                                            bool show_body) {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  nlohmann::json body = {{"updateUrl", korvo_url}, {"updateTvUrl", tv_url}};
  auto response = co_await send_request(
      client, request(Method::post, *base + "/sdk-repository-infos", std::move(body)), failed_text);
  if (!response) co_return korvo::error(response.error());
  if (!response->is_success()) {
    if (!show_body) co_return korvo::error(with_cause(kResetStatus, response->status_display()));
    std::string text = co_await read_text_or(*response, kUnknownServerError);
    co_return korvo::error(std::string(kSetFailed) + " with status " +
                           response->status_display() + ": " + text);
  }
  co_return std::string();
}

// The probe: true when the URL answered a HEAD request with a 2xx status in time. A user
// name and password in the URL go out as Basic authorization, never into a trace line.
host::Task<bool> repository_answers(const std::string& url, Duration limit,
                                    korvo::net::Lookup lookup) {
  // Any scheme other than http or https gives false without a request.
  if (!url.starts_with("http://") && !url.starts_with("https://")) co_return false;
  // The request is built from the parsed URL only, never from the raw text.
  auto parsed = korvo::url::parse(url);
  if (!parsed) co_return false;
  // The given lookup resolves the host, so `validate_repository_config` can pass its own.
  HttpClient client(std::move(lookup));
  auto response = co_await client.send(
      request(Method::head, parsed->href(), std::nullopt, limit));
  // A transport failure and a non-2xx status both give false, with no error text.
  co_return response && response->is_success();
}

// The answer of `validate_repository_config`.
struct RepositoryValidation {
  std::string url;
  bool is_accessible = false;
  // Stays empty when the probe fails, so the elapsed time is never reported then.
  std::optional<std::uint64_t> response_time;  // milliseconds; only when accessible
  std::string last_checked;

  static constexpr auto json_record() {
    using R = RepositoryValidation;
    using korvo::json::field;
    return korvo::json::record("RepositoryValidation", field("url", &R::url),
                               field("is_accessible", &R::is_accessible),
                               field("response_time", &R::response_time),
                               field("last_checked", &R::last_checked));
  }
};

}  // namespace

host::Task<RepositoryConfig> read_repository_config() {
  trace_line("get_repository_config called");
  HttpClient client;
  auto base = find_service();
  if (!base) {
    trace_line("Failed to get API base URL: " + base.error());
    co_return built_in_config();
  }
  trace_line("API base URL: " + *base);
  trace_line("Making request to: " + *base + "/sdk-repository-infos");
  auto response = co_await client.get(*base + "/sdk-repository-infos");
  if (!response) {
    trace_line("Failed to fetch repository config: " + response.error());
    co_return built_in_config();
  }
  trace_line("Response status: " + response->status_display());
  auto reply = co_await response->json();
  if (!reply) {
    trace_line("Failed to parse repository config: " + reply.error());
    co_return built_in_config();
  }
  trace_line("Response data: " + korvo::json::debug_text(for_trace(*reply)));

  const nlohmann::json* result = nullptr;
  if (reply->is_object()) {
    auto it = reply->find("result");
    if (it != reply->end() && it->is_array()) result = &*it;
  }
  if (!result) {
    trace_line("Failed to get result array from response");
    trace_line(kReturningDefaults);
    co_return built_in_config();
  }
  trace_line("Result array: " + korvo::json::debug_text(for_trace(*result)));
  // Elements after the second are ignored.
  if (result->size() < 2) {
    trace_line("Result array has less than 2 elements");
    trace_line(kReturningDefaults);
    co_return built_in_config();
  }
  if (!(*result)[0].is_string() || !(*result)[1].is_string()) {
    trace_line("Failed to extract URLs from result array");
    trace_line(kReturningDefaults);
    co_return built_in_config();
  }
  std::string korvo_url = (*result)[0].get<std::string>();
  std::string tv_url = (*result)[1].get<std::string>();
  trace_line("Korvo URL: " + hide_url_password(korvo_url) + ", TV URL: " + hide_url_password(tv_url));
  co_return config_with(std::move(korvo_url), std::move(tv_url));
}

// Only the two URLs reach the service. The IoT URL, time and flag in `config` are dropped.
host::Task<korvo::Result<std::string>> save_repository_config(const RepositoryConfig& config) {
  auto saved = co_await post_repository_urls(config.korvo_repository_url, config.tv_repository_url,
                                             kSetFailed, true);
  if (!saved) co_return korvo::error(saved.error());
  co_return std::string(kSaved);
}

CommandTask get_repository_config() {
  // Always a record answer, since reading falls back to the built-in URLs.
  co_return record_answer(co_await read_repository_config());
}

CommandTask set_repository_config(RepositoryConfig config) {
  auto saved = co_await save_repository_config(config);
  if (!saved) co_return korvo::error(saved.error());
  co_return json_answer(*saved);
}

// Posts the built-in platform and TV URLs. A failure reports only the status, not the body.
CommandTask reset_repository_config() {
  auto reset = co_await post_repository_urls(builtin_platform_repository_url(),
                                             builtin_tv_repository_url(), kResetFailed,
                                             false);
  if (!reset) co_return korvo::error(reset.error());
  co_return json_answer(std::string(kRepositoryResetDone));
}

// Probes only the Korvo URL. The time covers the whole probe, including name lookup.
// `last_checked` is taken after the probe ends.
CommandTask validate_repository_config(ServiceTimings timings, korvo::net::Lookup lookup) {
  RepositoryConfig config = co_await read_repository_config();
  RepositoryValidation validation;
  validation.url = config.korvo_repository_url;
  auto started = std::chrono::steady_clock::now();
  validation.is_accessible =
      co_await repository_answers(validation.url, timings.repository_probe, std::move(lookup));
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  if (validation.is_accessible) validation.response_time = elapsed.count();
  validation.last_checked = utc_now_text();
  co_return record_answer(validation);
}

// Uses the default probe limit and the system's name lookup.
CommandTask validate_repository_config() {
  return validate_repository_config(ServiceTimings{}, korvo::net::system_lookup);
}

}  // namespace stowline
