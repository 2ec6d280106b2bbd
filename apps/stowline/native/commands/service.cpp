#include "commands/service.h"

#include "korvo/service/files.h"
#include "model/discovery.h"

namespace stowline {

HttpRequest request(Method method, std::string url, std::optional<nlohmann::json> body,
                    std::optional<Duration> limit) {
  HttpRequest r{method, std::move(url), std::move(body), std::nullopt};
  if (limit) r.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(*limit);
  return r;
}

korvo::Result<std::string> find_service() {
  auto port = read_server_port();
  if (!port) return korvo::error(port.error());
  return korvo::service::api_url(*port);
}

std::string with_cause(std::string_view text, std::string_view cause) {
  std::string out(text);
  out += ": ";
  out += cause;
  return out;
}

host::Task<korvo::Result<HttpResponse>> send_request(HttpClient& client, HttpRequest request,
                                                     std::string_view failed_text) {
  auto response = co_await client.send(std::move(request));
  if (!response) co_return korvo::error(with_cause(failed_text, response.error()));
  co_return std::move(response).value();
}

host::Task<korvo::Result<nlohmann::json>> read_json(HttpResponse& response,
                                                    std::string_view parse_text) {
  auto value = co_await response.json();
  if (!value) co_return korvo::error(with_cause(parse_text, value.error()));
  co_return std::move(value).value();
}

host::Task<korvo::Result<nlohmann::json>> fetch_json(HttpClient& client, HttpRequest request,
                                                     std::string_view failed_text,
                                                     std::string_view parse_text) {
  auto response = co_await send_request(client, std::move(request), failed_text);
  if (!response) co_return korvo::error(response.error());
  co_return co_await read_json(*response, parse_text);
}

host::Task<std::string> read_text_or(HttpResponse& response, std::string_view unreadable) {
  auto text = co_await response.text();
  if (!text) co_return std::string(unreadable);
  co_return std::move(text).value();
}

const std::string* string_member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace stowline
