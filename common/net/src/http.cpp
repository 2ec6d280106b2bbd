/*
 * Implements the HTTP/1.1 client and the body decoders. send() creates an Exchange, which holds
 * the strand, watchdog timer, stream, parser and stop flags; the client's State keeps a weak entry
 * for it, so cancel() can reach it. exchange() runs on the Exchange's strand: it checks the URL,
 * arms the time limit, resolves the host, builds a TCP or TLS stream, connects, writes the request
 * and reads only the head. The HttpResponse then owns the Exchange, and its one reading member
 * runs read_body on the same strand. The watchdog and cancel() set timed_out or cancelled and
 * close the socket. cause() reads those flags to word the failure.
 */
#include "korvo/net/http.h"

#include "korvo/json/parse.h"

#include "korvo/json/utf8.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <variant>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "net_detail.h"

namespace korvo::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

using korvo::json::append_utf8;

using detail::nothrow;

http::verb verb_of(Method m) {
  switch (m) {
    case Method::get: return http::verb::get;
    case Method::head: return http::verb::head;
    case Method::post: return http::verb::post;
    case Method::put: return http::verb::put;
    case Method::del: return http::verb::delete_;
  }
  // Reached only for a value outside the enumerators; such a request goes out as GET.
  return http::verb::get;
}

// The charset parameter of a Content-Type value, lower-cased; empty when none.
std::string charset_of(std::string_view content_type) {
  // The whole value is lower-cased, so "Charset=UTF-8" matches and the returned label is lower
  // case.
  std::string lower(content_type);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t pos = lower.find("charset=");
  if (pos == std::string::npos) return {};
  // For "text/html; charset=\"ISO-8859-1\"; x=y", the text after "charset=" is cut at ';' and
  // stripped of quotes, which yields "iso-8859-1".
  std::string value = lower.substr(pos + 8);
  value = value.substr(0, value.find(';'));
  auto strip = [](std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\'')) s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\'')) s.erase(0, 1);
  };
  strip(value);
  return value;
}

constexpr char32_t replacement = 0xFFFD;

// UTF-8 with each maximal invalid subpart replaced by one U+FFFD.
std::string decode_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
  while (i < in.size()) {
    unsigned char b = byte(i);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) need = 1, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      append_utf8(out, replacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    int got = 0;
    for (; got < need && j < in.size(); ++got, ++j) {
      unsigned char c = byte(j);
      if (c < lo || c > hi) break;
      // Only the first continuation byte has the narrowed range; later ones take 80..BF.
      lo = 0x80, hi = 0xBF;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (got == need) {
      out.append(in.substr(i, j - i));
    } else {
      append_utf8(out, replacement);
    }
    i = j;
  }
  return out;
}

// Reads 2-byte units in the given order. A high surrogate followed by a low one combines: D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. An unpaired surrogate becomes U+FFFD, and a
// following unit that is not a low surrogate is left to be read on its own.
std::string decode_utf16(std::string_view in, bool little_endian) {
  std::string out;
  auto unit = [&](std::size_t k) -> char32_t {
    auto a = static_cast<unsigned char>(in[k]), b = static_cast<unsigned char>(in[k + 1]);
    return little_endian ? (a | (b << 8)) : ((a << 8) | b);
  };
  std::size_t i = 0;
  while (i + 1 < in.size()) {
    char32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < in.size()) {
        char32_t v = unit(i);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          i += 2;
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          continue;
        }
      }
      append_utf8(out, replacement);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, replacement);
    } else {
      append_utf8(out, u);
    }
  }
  // An odd trailing byte becomes one U+FFFD.
  if (i < in.size()) append_utf8(out, replacement);
  return out;
}

// Code points of 0x80..0x9F in windows-1252; 0 where the byte is undefined.
constexpr char16_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string decode_single_byte(std::string_view in, bool windows) {
  std::string out;
  for (unsigned char b : in) {
    char32_t cp = b;
    // Table entries of 0 leave the byte as the C1 code point of the same value.
    if (windows && b >= 0x80 && b <= 0x9F) cp = cp1252_high[b - 0x80] ? cp1252_high[b - 0x80] : b;
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace

// Labels must match exactly after lower-casing; charset_of has already stripped blanks and quotes.
// An empty or unknown label falls through to UTF-8.
std::string decode_text(std::string_view bytes, std::string_view charset) {
  std::string c(charset);
  std::transform(c.begin(), c.end(), c.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  // Latin-1 and ASCII labels are read as windows-1252, as browsers do.
  if (c == "iso-8859-1" || c == "latin1" || c == "iso8859-1" || c == "l1" || c == "windows-1252" ||
      c == "cp1252" || c == "us-ascii" || c == "ascii")
    return decode_single_byte(bytes, true);
  // "utf-16" with no stated order is read as little endian.
  if (c == "utf-16le" || c == "utf-16") return decode_utf16(bytes, true);
  if (c == "utf-16be") return decode_utf16(bytes, false);
  return decode_utf8(bytes);
}

// Pads to three digits, so code 7 gives "007". The phrase comes from detail::reason_phrase, and an
// empty one is replaced by "<unknown status code>".
std::string status_display(unsigned code) {
  std::string digits = std::to_string(code);
  while (digits.size() < 3) digits.insert(0, "0");
  std::string_view reason = detail::reason_phrase(code);
  return digits + " " + std::string(reason.empty() ? "<unknown status code>" : reason);
}

// Uses the parser's default nesting bound, so this function and json() refuse the same texts.
Result<nlohmann::json> parse_json_text(std::string_view text) { return korvo::json::parse(text); }

// ---- the exchange ------------------------------------------------------------

struct HttpResponse::Exchange {
  // The watchdog is bound to the strand, so its handler runs one at a time with the exchange's
  // steps and touches the flags without a lock.
  explicit Exchange(asio::any_io_executor ex) : strand(asio::make_strand(ex)), watchdog(strand) {}

  asio::strand<asio::any_io_executor> strand;
  // Set only while a lookup is pending, so abort() can cancel it.
  std::shared_ptr<detail::PendingLookup> lookup;  // while the host name is looked up
  asio::steady_timer watchdog;
  // The ssl_stream refers to this context. Declared before `stream`, it is destroyed after it.
  std::optional<ssl::context> tls_context;
  // Stays monostate until the host is found; abort() and the destructor check for that before
  // closing.
  std::variant<std::monostate, beast::tcp_stream, beast::ssl_stream<beast::tcp_stream>> stream;
  // Holds bytes read past the head, which read_body goes on from.
  beast::flat_buffer buffer;
  // Carries the head and the parse state from the header read into the body read.
  http::response_parser<http::string_body> parser;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // timed_out is set by the watchdog and cancelled by HttpClient::cancel or at creation; cause()
  // reads both.
  bool timed_out = false;
  bool cancelled = false;
  // Enforces the single body read that the response allows.
  bool body_read = false;

  bool stopped() const { return timed_out || cancelled; }

  // Requires a stream to exist; on monostate, std::get throws.
  beast::tcp_stream& tcp_layer() {
    if (auto* s = std::get_if<beast::tcp_stream>(&stream)) return *s;
    return beast::get_lowest_layer(std::get<beast::ssl_stream<beast::tcp_stream>>(stream));
  }

  // Puts a time limit on everything that follows, the body included.
  void arm(std::chrono::milliseconds limit, const std::shared_ptr<Exchange>& self) {
    // Replaces any earlier expiry. A cancelled wait gives `ec` and does nothing, and the weak
    // pointer keeps a pending timer from holding the exchange alive.
    watchdog.expires_after(limit);
    watchdog.async_wait([weak = std::weak_ptr<Exchange>(self)](beast::error_code ec) {
      auto s = weak.lock();
      if (ec || !s) return;
      // Set before abort(), so the failure that closing causes is reported as "operation timed
      // out".
      s->timed_out = true;
      s->abort();
    });
  }

  // Ends whatever is pending: an abandoned lookup, a connection in any state.
  void abort() {
    if (lookup) lookup->cancel();
    // Closing the socket makes any pending connect, write or read finish with an error.
    if (!std::holds_alternative<std::monostate>(stream)) tcp_layer().close();
  }

  std::string cause(const beast::error_code& ec) const {
    // The flags are checked first because a stop shows up only as whatever error the closed socket
    // produced.
    if (timed_out) return "operation timed out";
    if (cancelled) return "operation cancelled";
    if (ec == http::error::body_limit) return std::string(kReplyTooLarge);
    return detail::describe(ec);
  }
};

namespace {

std::string for_url(std::string_view kind, const std::string& url, const std::string& cause) {
  return std::string(kind) + " for url (" + url + "): " + cause;
}

template <class Stream>
awaitable<beast::error_code> write_and_read_head(Stream& stream, HttpResponse::Exchange& x,
                                                 http::request<http::string_body>& req) {
  // Writes the whole request, then reads only the head into the parser, leaving the body for
  // read_body.
  auto [wec, wn] = co_await http::async_write(stream, req, nothrow);
  if (wec) co_return wec;
  auto [rec, rn] = co_await http::async_read_header(stream, x.buffer, x.parser, nothrow);
  co_return rec;
}

awaitable<Result<std::shared_ptr<HttpResponse::Exchange>>> exchange(std::shared_ptr<HttpResponse::Exchange> x,
                                                                     HttpRequest request, Lookup lookup) {
  auto parsed = detail::parse_url(request.url);
  // Turns a parsed but unsupported scheme into a failure, so it is reported as a builder error.
  if (parsed && parsed->scheme != "http" && parsed->scheme != "https") parsed = error("URL scheme is not allowed");
  if (!parsed) co_return error(for_url("builder error", request.url, parsed.error()));
  const detail::ParsedUrl& u = *parsed;
  // Armed before the lookup, so the limit covers lookup, connect, handshake, head and, until
  // read_body cancels it, the body.
  if (request.timeout) x->arm(*request.timeout, x);
  auto send_error = [&](const beast::error_code& ec) {
    return error(for_url("error sending request", request.url, x->cause(ec)));
  };

  // Stop checks come after each step, because a stop that lands between steps finds nothing
  // pending for abort() to end; a client cancelled before send fails here.
  if (x->stopped()) co_return send_error(asio::error::operation_aborted);

  // A literal address skips the lookup thread.
  auto endpoints = detail::literal_endpoint(u.host, u.port);
  if (!endpoints) {
    x->lookup = detail::start_lookup(u.host, u.port, std::move(lookup));
    auto found = co_await detail::take_lookup(x->lookup);
    // The lookup is over, so abort() must no longer cancel it.
    x->lookup.reset();
    // Checked before `found`, so an interrupted lookup reports the stop and not the lookup's own
    // error.
    if (x->stopped()) co_return send_error(asio::error::operation_aborted);
    if (!found) co_return error(for_url("error sending request", request.url, found.error()));
    endpoints = std::move(found).value();
  }

  if (u.tls) {
    auto& ctx = x->tls_context.emplace(ssl::context::tls_client);
    beast::error_code cec;
    ctx.set_default_verify_paths(cec);
    // The peer's certificate must verify against the default paths and, through the callback,
    // match the host name.
    ctx.set_verify_mode(ssl::verify_peer);
    auto& s = x->stream.emplace<beast::ssl_stream<beast::tcp_stream>>(x->strand, ctx);
    // Sets SNI, so the server can pick the certificate for this host.
    if (!SSL_set_tlsext_host_name(s.native_handle(), u.host.c_str()))
      co_return send_error(beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
    s.set_verify_callback(ssl::host_name_verification(u.host));
  } else {
    x->stream.emplace<beast::tcp_stream>(x->strand);
  }
  if (x->stopped()) co_return send_error(asio::error::operation_aborted);

  auto [cec, ep] = co_await x->tcp_layer().async_connect(*endpoints, nothrow);
  if (cec) co_return send_error(cec);

  // 11 is HTTP/1.1.
  http::request<http::string_body> req{verb_of(request.method), u.target, 11};
  req.set(http::field::host, u.host_header);
  req.set(http::field::accept, "*/*");
  // Basic credentials derived by parse_url from user info in the URL.
  if (!u.authorization.empty()) req.set(http::field::authorization, u.authorization);
  if (request.body) {
    req.set(http::field::content_type, "application/json");
    // Compact output. The replace handler substitutes invalid UTF-8 in strings instead of
    // throwing.
    req.body() = request.body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    req.content_length(req.body().size());
  }

  // Lifting the limit keeps a large declared length from failing the head read, so send() succeeds
  // and the reading member reports kReplyTooLarge.
  x->parser.body_limit(boost::none);  // until the head is read: see below
  // A HEAD reply has no body, so the parser finishes at the head.
  if (request.method == Method::head) x->parser.skip(true);
  beast::error_code ec;
  if (auto* tls = std::get_if<beast::ssl_stream<beast::tcp_stream>>(&x->stream)) {
    std::tie(ec) = co_await tls->async_handshake(ssl::stream_base::client, nothrow);
    if (!ec) ec = co_await write_and_read_head(*tls, *x, req);
  } else {
    ec = co_await write_and_read_head(std::get<beast::tcp_stream>(x->stream), *x, req);
  }
  if (ec) co_return send_error(ec);

  // The limit counts from here: chunks and a body read to the end of the
  // connection are refused once they pass it (a declared length is judged
  // before the body is read, in read_body, and is never reserved).
  x->parser.body_limit(kMaxReplyBytes);
  // Copied in arrival order; repeated fields stay separate entries.
  for (const auto& field : x->parser.get()) x->headers.emplace_back(field.name_string(), field.value());
  x->url = request.url;
  co_return x;
}

awaitable<Result<std::string>> read_body(std::shared_ptr<HttpResponse::Exchange> x) {
  // A second read fails here instead of reading past an already consumed body.
  if (x->body_read) co_return error("the body was already read");
  x->body_read = true;
  beast::error_code ec;
  auto declared = x->parser.content_length();
  // A declared length is refused without reading any of it: 17 MiB exceeds 16 << 20.
  if (!x->parser.is_done() && declared && *declared > kMaxReplyBytes) {
    ec = http::error::body_limit;
  } else if (!x->parser.is_done()) {
    if (auto* tls = std::get_if<beast::ssl_stream<beast::tcp_stream>>(&x->stream)) {
      std::tie(ec, std::ignore) = co_await http::async_read(*tls, x->buffer, x->parser, nothrow);
    } else {
      std::tie(ec, std::ignore) = co_await http::async_read(std::get<beast::tcp_stream>(x->stream), x->buffer, x->parser, nothrow);
    }
  }
  // Stops the limit once the body is in, so a late expiry cannot close the connection.
  x->watchdog.cancel();
  if (ec) {
    // Frees whatever part of a refused body was read.
    std::string().swap(x->parser.get().body());  // what came of a refused body goes now
    co_return error(x->cause(ec));
  }
  // The body is moved out, and the exchange keeps none of it.
  co_return std::move(x->parser.get().body());
}

}  // namespace

// ---- HttpResponse ------------------------------------------------------------

HttpResponse::HttpResponse(std::shared_ptr<Exchange> exchange) : exchange_(std::move(exchange)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() {
  if (exchange_) {
    // The exchange lives on its strand; let it close there.
    auto strand = exchange_->strand;
    // The exchange is touched only on its strand; the capture keeps it alive until the close runs.
    asio::post(strand, [x = std::move(exchange_)] {
      x->watchdog.cancel();
      if (!std::holds_alternative<std::monostate>(x->stream)) x->tcp_layer().close();
    });
  }
}

unsigned HttpResponse::status() const { return exchange_->parser.get().result_int(); }
const std::string& HttpResponse::url() const { return exchange_->url; }
const std::vector<std::pair<std::string, std::string>>& HttpResponse::headers() const { return exchange_->headers; }

// Returns only the first match when a field repeats.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : exchange_->headers)
    if (beast::iequals(k, name)) return v;
  return std::nullopt;
}

awaitable<Result<std::string>> HttpResponse::bytes() {
  // read_body must run on the exchange's strand, like every other step of the exchange.
  auto body = co_await detail::run_on(exchange_->strand, read_body(exchange_));
  if (!body) co_return error("request or response body error: " + body.error());
  co_return body;
}

awaitable<Result<std::string>> HttpResponse::body_to_decode() {
  auto body = co_await detail::run_on(exchange_->strand, read_body(exchange_));
  if (!body) co_return error("error decoding response body: " + body.error());
  co_return body;
}

awaitable<Result<nlohmann::json>> HttpResponse::json() {
  auto body = co_await body_to_decode();
  // The failure already carries its "error decoding response body" kind.
  if (!body) co_return error(std::move(body).take_error());
  auto value = parse_json_text(*body);
  if (!value) co_return error("error decoding response body: " + value.error());
  co_return value;
}

awaitable<Result<std::string>> HttpResponse::text() {
  auto body = co_await body_to_decode();
  if (!body) co_return error(std::move(body).take_error());
  // Without a Content-Type the label is empty, so the body is read as UTF-8.
  co_return decode_text(*body, charset_of(header("Content-Type").value_or("")));
}

// ---- HttpClient --------------------------------------------------------------

struct HttpClient::State {
  // Shared by every send of this client and its copies.
  Lookup lookup;
  // Guards `cancelled` and `exchanges`, since cancel() may run on another thread.
  std::mutex mu;
  bool cancelled = false;
  // Weak, so the list does not keep finished exchanges alive.
  std::vector<std::weak_ptr<HttpResponse::Exchange>> exchanges;
};

HttpClient::HttpClient() : HttpClient(system_lookup) {}

HttpClient::HttpClient(Lookup lookup) : state_(std::make_shared<State>()) { state_->lookup = std::move(lookup); }

void HttpClient::cancel() {
  std::lock_guard lock(state_->mu);
  state_->cancelled = true;
  for (auto& weak : state_->exchanges) {
    if (auto x = weak.lock()) {
      // The flag and abort() are posted to each strand rather than run here, where they would race
      // the exchange's own steps.
      asio::post(x->strand, [x] {
        x->cancelled = true;
        x->abort();
      });
    }
  }
  // Later sends need no entry: they copy `cancelled` and stop at their first check.
  state_->exchanges.clear();
}

awaitable<Result<HttpResponse>> HttpClient::send(HttpRequest request) {
  // The exchange and its strand run on the caller's executor.
  auto x = std::make_shared<HttpResponse::Exchange>(co_await asio::this_coro::executor);
  {
    std::lock_guard lock(state_->mu);
    // Drops ended exchanges, so the list grows only with live ones.
    std::erase_if(state_->exchanges, [](const auto& weak) { return weak.expired(); });
    // Done under the lock, so a concurrent cancel() either finds this exchange in the list or
    // leaves the flag set for it.
    x->cancelled = state_->cancelled;
    state_->exchanges.push_back(x);
  }
  // Copied before `x` is moved into the coroutine's arguments.
  auto strand = x->strand;
  auto done = co_await detail::run_on(strand, exchange(std::move(x), std::move(request), state_->lookup));
  if (!done) co_return error(std::move(done).take_error());
  co_return HttpResponse(std::move(done.value()));
}

}  // namespace korvo::net
