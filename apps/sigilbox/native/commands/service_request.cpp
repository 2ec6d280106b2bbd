/*
 * Builds the request from the API address for the stored port plus the path, sends it once and
 * reads the whole body before checking it. Only a body that passes the JSON check goes back,
 * wrapped as raw JSON so the page gets exactly the service's bytes.
 */
#include "commands/service_request.h"

#include <string>

#include "korvo/json/parse.h"
#include "korvo/service/files.h"
#include "model/conn_settings.h"

namespace sigilbox {

CommandTask forward(ServiceRequest request) {
  korvo::net::HttpRequest http{request.method, korvo::service::api_url(conn_config().port) + std::string(request.path),
                               std::move(request.body), request.limit};
  korvo::net::HttpClient client;
  auto response = co_await client.send(std::move(http));
  if (!response) co_return korvo::error(std::string(request.error_prefix) + response.error());
  auto body = co_await response->bytes();
  if (!body) co_return korvo::error("Failed to parse response: " + body.error());
  // Checked by the reader's rules without building a value: the page gets the text.
  if (auto checked = korvo::json::check(*body); !checked) {
    co_return korvo::error("Failed to parse response: error decoding response body: " + checked.error());
  }
  co_return host::RawJson(std::move(body).value());
}

}  // namespace sigilbox
