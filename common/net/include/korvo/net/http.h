#pragma once
// HTTP/1.1 client for the SDK service and the few outside hosts we probe.
//
// One `HttpClient` per command call; it shares nothing with any other client.
// A call reads like its steps:
//
//   korvo::net::HttpClient client;
//   auto response = co_await client.send({Method::post, base + "/sdk-install", body});
//   if (!response) co_return korvo::error("Failed to install: " + response.error());
//   if (!response->is_success())
//     co_return korvo::error("failed with status: " + response->status_display());
//   auto value = co_await response->json();
//
// With g++ 12, hand send() a named HttpRequest rather than a braced temporary
// inside the co_await expression: that compiler destroys such temporaries twice.
//
// Failures are described the way every command reports them: a kind ("error
// sending request", "error decoding response body", ...), " for url (<url>)" when
// the failure concerns the request, and ": <cause>".

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "korvo/json/codec.h"
#include "korvo/net/resolve.h"
#include "korvo/result.h"

namespace korvo::net {

enum class Method { get, head, post, put, del };

struct HttpRequest {
  Method method = Method::get;
  std::string url;                     // "http://..." or "https://..."
  std::optional<nlohmann::json> body;  // sent compact, object keys in ascending byte order,
                                       // with Content-Type: application/json
  std::optional<std::chrono::milliseconds> timeout;  // whole exchange, body included; none by default
};

// The most a reply body may hold. Replies of the SDK service are far smaller (a
// list of thousands of packages is well under 1 MiB); a body that declares or
// reaches more is refused while it is read, and is never buffered past this.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{16} << 20;
// The cause a reading member gives for such a body (after its kind and ": ").
inline constexpr std::string_view kReplyTooLarge = "reply body larger than 16 MiB";

// "404 Not Found"; "299 <unknown status code>" for a code without a standard phrase.
std::string status_display(unsigned code);
// 200 to 299, both included.
inline bool is_success_status(unsigned code) { return code >= 200 && code <= 299; }

// Decodes body bytes by a charset label ("utf-8", "iso-8859-1", "windows-1252",
// "us-ascii", "utf-16le", "utf-16be"; unknown labels are read as UTF-8); invalid
// sequences become U+FFFD.
std::string decode_text(std::string_view bytes, std::string_view charset);

// The answer of one request: status and headers are read, the body is read by
// one of the reading members (call at most one of them, once). A body over
// kMaxReplyBytes fails each of them with their kind and kReplyTooLarge.
class HttpResponse {
 public:
  struct Exchange;
  explicit HttpResponse(std::shared_ptr<Exchange> exchange);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  unsigned status() const;
  bool is_success() const { return is_success_status(status()); }
  std::string status_display() const { return net::status_display(status()); }
  const std::string& url() const;
  const std::vector<std::pair<std::string, std::string>>& headers() const;
  std::optional<std::string> header(std::string_view name) const;  // case-insensitive

  // The raw body. Failure: "request or response body error: <cause>".
  boost::asio::awaitable<Result<std::string>> bytes();
  // The body as one JSON text (objects keep the last of repeated keys and hand
  // out keys in ascending byte order). Failure: "error decoding response body: <cause>".
  boost::asio::awaitable<Result<nlohmann::json>> json();
  // The body decoded by the charset of its Content-Type (UTF-8 when none).
  // Failure (unreadable body): "error decoding response body: <cause>".
  boost::asio::awaitable<Result<std::string>> text();
  // The body read as record (or list of records) T by the record codec.
  // Failure: "error decoding response body: <cause>".
  template <class T>
  boost::asio::awaitable<Result<T>> record() {
    auto body = co_await body_to_decode();
    if (!body) co_return Error{std::move(body).take_error()};
    auto value = korvo::json::from_text<T>(*body);
    if (!value) co_return Error{"error decoding response body: " + value.error()};
    co_return value;
  }

 private:
  // The raw body, or the decoding failure text for an unreadable one.
  boost::asio::awaitable<Result<std::string>> body_to_decode();

  std::shared_ptr<Exchange> exchange_;
};

class HttpClient {
 public:
  // Host names are looked up by `lookup` on a thread of their own (resolve.h).
  HttpClient();
  explicit HttpClient(Lookup lookup);

  // Sends the request and reads the answer's status and headers. Runs on the
  // calling coroutine's executor. Failures: "builder error for url (...)" for a
  // URL it cannot use, "error sending request for url (...): <cause>" otherwise.
  // A user name and password in the URL are sent as Basic authorization.
  boost::asio::awaitable<Result<HttpResponse>> send(HttpRequest request);

  // Ends every exchange of this client that is still under way, body reads
  // included ("operation cancelled"), and fails any later send at once. Copies of
  // a client share this.
  void cancel();

  boost::asio::awaitable<Result<HttpResponse>> get(std::string url) {
    return send({Method::get, std::move(url), std::nullopt, std::nullopt});
  }
  boost::asio::awaitable<Result<HttpResponse>> post(std::string url, nlohmann::json body) {
    return send({Method::post, std::move(url), std::move(body), std::nullopt});
  }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Parses JSON text as the reply reader does (korvo::json::parse: nesting
// deeper than 128 levels is refused); the error is the reader's own message
// (no kind prefix).
Result<nlohmann::json> parse_json_text(std::string_view text);

}  // namespace korvo::net
