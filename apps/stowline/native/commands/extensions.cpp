// Extension SDKs and their packages.

#include "commands.h"
#include "model/records.h"
#include "commands/service.h"

namespace stowline {

namespace {

// Texts of one pass-through command: its failures. A command with a `status_failed` text
// fails on a status outside 200 to 299 ("{failed} with status: {status}"); the others read
// the body of any answer.
struct PassThroughTexts {
  // Prefix of every failure text. A transport failure goes through `with_cause`, and a checked
  // status gives, for `kAdd`, "Failed to add extension SDK with status: " followed by the status
  // display.
  std::string_view failed;
  std::string_view parse_failed;
  // Only `kData` and `kPackages` set this to false. Those two read the body of a non-2xx reply and
  // fail only if it is not JSON.
  bool status_checked = true;
};

// The `parse_failed` texts are used when a reply that passed the status rule does not parse as
// JSON.
constexpr PassThroughTexts kAdd{"Failed to add extension SDK",
                                "Failed to parse add extension SDK response"};
constexpr PassThroughTexts kModify{"Failed to modify extension SDK",
                                   "Failed to parse modify extension SDK response"};
constexpr PassThroughTexts kRemove{"Failed to remove extension SDK",
                                   "Failed to parse remove extension SDK response"};
constexpr PassThroughTexts kToggle{"Failed to toggle extension SDK activation",
                                   "Failed to parse toggle extension SDK activation response"};
// Refresh keeps plain texts instead of a `PassThroughTexts` because it goes through `send_request`
// and `read_typed` rather than `exchange`.
constexpr std::string_view kRefreshFailed = "Failed to refresh extension SDK";
constexpr std::string_view kRefreshParse = "Failed to parse refresh extension SDK response";
constexpr PassThroughTexts kData{"Failed to fetch extension SDK data",
                                 "Failed to parse extension SDK data", false};
constexpr PassThroughTexts kPackages{"Failed to fetch extension SDK packages",
                                     "Failed to parse extension SDK packages response", false};
constexpr PassThroughTexts kInstallPackage{"Failed to install extension package",
                                           "Failed to parse install extension package response"};
constexpr PassThroughTexts kUninstallPackage{"Failed to uninstall extension package",
                                             "Failed to parse uninstall extension package response"};

// A command's trace lines: "[name] text".
struct Tracer {
  // A view, so the named text must outlive the Tracer. Every Tracer here is given a string
  // literal.
  std::string_view command;
  void operator()(std::string_view text) const {
    trace_line("[" + std::string(command) + "] " + std::string(text));
  }
};

// Which trace lines an exchange writes: the status and the reply (under `reply_label`),
// and with `failures` also the request and parse failures.
struct ExchangeTrace {
  // Held by value, so an ExchangeTrace built from a local Tracer keeps working after being passed
  // by pointer.
  Tracer tracer;
  std::string_view reply_label;
  // Only the toggle command sets this to false. It then traces the status and the reply but not
  // transport or parse failures.
  bool failures = true;
};

// Sends the request and reads its JSON reply (the status rule: PassThroughTexts).
host::Task<korvo::Result<nlohmann::json>> exchange(HttpRequest request,
                                                   const PassThroughTexts& texts,
                                                   const ExchangeTrace* trace) {
  // Each exchange makes its own client; nothing is shared between commands.
  HttpClient client;
  auto response = co_await client.send(std::move(request));
  if (!response) {
    // With a null `trace`, as from `pass_through`, no line is written on any path.
    if (trace && trace->failures) trace->tracer("HTTP request failed: " + response.error());
    co_return korvo::error(with_cause(texts.failed, response.error()));
  }
  if (trace) trace->tracer("Response status: " + response->status_display());
  // The status is checked before the body is read, so a checked command never parses an error
  // body.
  if (texts.status_checked && !response->is_success())
    co_return korvo::error(std::string(texts.failed) + " with status: " + response->status_display());
  auto reply = co_await response->json();
  if (!reply) {
    if (trace && trace->failures) trace->tracer("Failed to parse JSON response: " + reply.error());
    co_return korvo::error(with_cause(texts.parse_failed, reply.error()));
  }
  if (trace) {
    // The reply is traced under the caller's label, for example "Raw response: {...}" for the SDK
    // data.
    trace->tracer(std::string(trace->reply_label) + ": " + korvo::json::debug_text(*reply));
  }
  co_return std::move(reply).value();
}

// The lenient list reading: elements that read as a record are kept, the others dropped
// without a word; `line` writes the trace line of each record kept.
template <class T, class Read, class Line>
std::vector<T> collect_records(const nlohmann::json& array, Read read, Line line) {
  // Keeps the order of the elements. An array with no readable element gives an empty vector, not
  // an error. Callers pass only values they have checked to be arrays.
  std::vector<T> records;
  for (const auto& element : array) {
    auto record = read(element);
    if (!record) continue;
    line(*record);
    records.push_back(std::move(record).value());
  }
  return records;
}

// One element of an extension SDK list, read from a copy of it as an ExtensionInformation.
korvo::Result<ExtensionInformation> parse_extension_info_item(const nlohmann::json& element) {
  // A plain function, so `collect_records` can take its address as `Read`.
  return deserialize_extension_info_value(element);
}

// One element of an extension package list, read from a copy of it as an ExtensionPackageInfo.
korvo::Result<ExtensionPackageInfo> parse_extension_package_item(const nlohmann::json& element) {
  // Same role as `parse_extension_info_item`, for package elements.
  return deserialize_extension_package_value(element);
}

// The lenient list reading of extension SDKs: the elements that read, each with its line.
std::vector<ExtensionInformation> collect_extension_infos(const nlohmann::json& list, const Tracer& trace) {
  // Example line for a record named "tools" with id "7": "  - Extension: tools (id: 7)".
  return collect_records<ExtensionInformation>(list, &parse_extension_info_item, [&](const ExtensionInformation& info) {
    trace("  - Extension: " + info.name + " (id: " + info.id + ")");
  });
}

// The lenient list reading of extension packages: the elements that read, each with its line.
std::vector<ExtensionPackageInfo> collect_extension_packages(const nlohmann::json& list, const Tracer& trace) {
  return collect_records<ExtensionPackageInfo>(
      list, &parse_extension_package_item, [&](const ExtensionPackageInfo& package) {
        trace("  - Package: " + package.packageName + " (extension: " + package.extensionName + ")");
      });
}

// The list of extension SDKs: the reply itself, else its `extensions`, else its `result`.
const nlohmann::json* find_extension_list(const nlohmann::json& reply, const Tracer& trace) {
  // A bare array is taken as it stands. Otherwise, in an object, `extensions` is looked up first
  // and `result` only when `extensions` is absent. So {"extensions": null, "result": [...]} finds
  // no list.
  if (reply.is_array()) {
    trace("Direct array response with " + std::to_string(reply.size()) + " items");
    return &reply;
  }
  const nlohmann::json* list = nullptr;
  if (reply.is_object()) {
    auto it = reply.find("extensions");
    if (it == reply.end()) it = reply.find("result");
    if (it != reply.end()) list = &*it;
  }
  // A member that exists but is not an array counts as no list.
  if (list && list->is_array()) {
    trace("Wrapped response with " + std::to_string(list->size()) + " items");
    return list;
  }
  // The caller turns a null into an empty list, not an error.
  trace("Warning: No 'extensions' or 'result' array found in response");
  return nullptr;
}

// On entry `request.url` holds only the path, and the service base is put in front of it here. The
// reply goes back to the caller unchanged.
CommandTask pass_through(HttpRequest request, const PassThroughTexts& texts) {
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  request.url = *base + request.url;
  auto reply = co_await exchange(std::move(request), texts, nullptr);
  if (!reply) co_return korvo::error(reply.error());
  co_return json_answer(*reply);
}

// The id goes through `encode_path_segment` before it is joined to "/extension-sdk/".
std::string extension_path(std::string_view id) {
  return "/extension-sdk/" + korvo::net::encode_path_segment(id);
}

// The member `result` of an object reply that has one, else the whole reply.
nlohmann::json result_or_whole(nlohmann::json reply) {
  // An object with `result` gives that member's value, whatever its type. Arrays, other values and
  // objects without `result` come back whole.
  if (reply.is_object()) {
    if (auto it = reply.find("result"); it != reply.end()) return *it;
  }
  return reply;
}

}  // namespace

// The status is not checked for this command. Any JSON reply is searched for a list, and elements
// that do not read as records are dropped.
CommandTask get_extension_sdk_data() {
  const Tracer trace{"get_extension_sdk_data"};
  trace("=== START ===");
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  trace("API base URL: " + *base);
  std::string url = *base + "/extension-sdk";
  trace("Sending GET request to: " + url);
  // Traces the status, the raw reply and both kinds of failure.
  const ExchangeTrace lines{trace, "Raw response"};
  auto reply = co_await exchange(request(Method::get, url), kData, &lines);
  if (!reply) co_return korvo::error(reply.error());

  std::vector<ExtensionInformation> extensions;
  if (const nlohmann::json* list = find_extension_list(*reply, trace)) {
    extensions = collect_extension_infos(*list, trace);
  }
  trace("=== END === Extracted " + std::to_string(extensions.size()) + " extensions");
  co_return host::RawJson{extension_infos_to_json(std::move(extensions))};
}

// Answers with the service's reply as it stands. A non-2xx status is an error.
CommandTask add_extension_sdk(std::string name, std::string repository) {
  nlohmann::json body = {{"name", name}, {"repository", repository}};
  return pass_through(request(Method::post, "/extension-sdk", std::move(body)), kAdd);
}

// The id goes both into the path and into the body.
CommandTask modify_extension_sdk(std::string id, std::string name, std::string repository) {
  nlohmann::json body = {{"id", id}, {"name", name}, {"repository", repository}};
  return pass_through(request(Method::put, extension_path(id), std::move(body)), kModify);
}

// A DELETE with no body.
CommandTask remove_extension_sdk(std::string id) {
  return pass_through(request(Method::del, extension_path(id)), kRemove);
}

// Builds the whole URL here and traces it, which `pass_through` does not do.
CommandTask toggle_extension_sdk_activation(std::string id, bool activate) {
  const Tracer trace{"toggle_extension_sdk_activation"};
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  // Example: id "x" with `activate` false gives base + "/extension-sdk/x/deactivate".
  std::string url = *base + extension_path(id) + (activate ? "/activate" : "/deactivate");
  trace("Calling PUT " + url + " with id=" + id);
  const ExchangeTrace lines{trace, "Response", false};
  auto reply = co_await exchange(request(Method::put, url), kToggle, &lines);
  if (!reply) co_return korvo::error(reply.error());
  co_return json_answer(*reply);
}

CommandTask refresh_extension_sdk() {
  // The reply must read as an ExtensionRefreshResult and is sent on in its serialized form, not as
  // the raw JSON.
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  auto response = co_await send_request(
      client, request(Method::post, *base + "/extension-sdk/refresh"), kRefreshFailed);
  if (!response) co_return korvo::error(response.error());
  auto result = co_await read_typed<ExtensionRefreshResult>(*response, kRefreshParse);
  if (!result) co_return korvo::error(result.error());
  co_return host::RawJson{serialize_extension_refresh_result(std::move(result).value())};
}

CommandTask get_extension_sdk_packages() {
  const Tracer trace{"get_extension_sdk_packages"};
  trace("=== START ===");
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  trace("API base URL: " + *base);
  std::string url = *base + "/extension-sdk/packages";
  trace("Sending GET request to: " + url);
  const ExchangeTrace lines{trace, "Raw JSON response"};
  auto reply =
      co_await exchange(request(Method::get, url), kPackages, &lines);
  if (!reply) co_return korvo::error(reply.error());

  std::vector<ExtensionPackageInfo> packages;
  // Only an object's `result` array is read. Unlike the SDK data, a bare array reply is not
  // accepted here.
  auto list = reply->is_object() ? reply->find("result") : reply->end();
  if (list != reply->end() && list->is_array()) {
    trace("Found 'result' array with " + std::to_string(list->size()) + " items");
    packages = collect_extension_packages(*list, trace);
  } else {
    trace("Warning: No 'result' array found in response");
  }
  trace("=== END === Returning " + std::to_string(packages.size()) + " packages");
  co_return host::RawJson{extension_packages_to_json(std::move(packages))};
}

CommandTask install_extension_package(UiHandle app, std::string package_id) {
  const Tracer trace{"install_extension_package"};
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  // The package id serves as both process id and package id. The maximum is 100, with the shared
  // percent format.
  auto progress = [&](std::uint32_t value, std::string message) {
    return emit_progress_event(app, ProgressEvent{"install_extension_package", package_id, value, 100,
                                                  std::string(kPercentFormat), std::move(message),
                                                  package_id});
  };
  // If the start event cannot be sent, no request is made.
  if (auto sent = progress(0, "Starting installation of extension package " + package_id); !sent)
    co_return korvo::error(sent.error());
  std::string url =
      *base + "/extension-sdk/packages/" + korvo::net::encode_path_segment(package_id) + "/install";
  trace("Sending POST request to: " + url);
  const ExchangeTrace lines{trace, "Response"};
  auto reply = co_await exchange(request(Method::post, url), kInstallPackage, &lines);
  if (!reply) co_return korvo::error(reply.error());
  nlohmann::json answer = result_or_whole(std::move(reply).value());
  // Sent only after a successful reply. A failed install leaves the last event at 0.
  if (auto sent = progress(100, "Extension package installation completed"); !sent)
    co_return korvo::error(sent.error());
  co_return json_answer(answer);
}

// Sends no progress events, and `app` is unused.
CommandTask uninstall_extension_package(UiHandle /*app*/, std::string package_id) {
  const Tracer trace{"uninstall_extension_package"};
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  std::string url = *base + "/extension-sdk/packages/" + korvo::net::encode_path_segment(package_id);
  trace("Sending DELETE request to: " + url);
  const ExchangeTrace lines{trace, "Response"};
  auto reply = co_await exchange(request(Method::del, url), kUninstallPackage, &lines);
  if (!reply) co_return korvo::error(reply.error());
  // As for install, the answer is the reply's `result` when there is one.
  co_return json_answer(result_or_whole(std::move(reply).value()));
}

}  // namespace stowline
