/*
 * Turns an absolute http, https, ws or wss URL into what a client request needs: host, port,
 * target, Host header and, from any user name and password, a Basic Authorization value built with
 * the private percent_decode and base64 routines. It also maps status codes to their standard
 * reason phrases and builds an endpoint list for an address literal so name resolution can be
 * skipped. It phrases transport errors for failure messages. Every failure is returned as a korvo
 * error with fixed text, never thrown.
 */
#include "net_detail.h"

#include <algorithm>
#include <charconv>

#include <boost/asio/error.hpp>

namespace korvo::net::detail {

// Codes with no case here, such as 299 or 999, fall to the default and give an empty view that
// callers can test for. Every other result is a string literal, so the view never dangles.
std::string_view reason_phrase(unsigned code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return {};
  }
}

namespace {

// Decodes each %XY with two hex digits of either case into one byte, so "p%3Aw" becomes "p:w". A
// '%' not followed by two hex digits, as in "50%" or "%zz", is copied unchanged rather than
// rejected.
std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i + 2 < size test keeps both digit reads in range, so an escape cut short at the end of
    // the text stays literal.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Standard padded base64: each full group of three bytes is packed into 24 bits and yields four
// 6-bit symbols, high bits first.
std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += alphabet[(v >> shift) & 63];
  }
  // One or two leftover bytes are zero-filled into a last group. Five input bytes give one full
  // group plus rest 2, so 4 + 3 symbols and one '=' make 8 characters. With rest 1 there are two
  // symbols and "==", so the output length is always a multiple of four.
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// "Basic " and the base64 of "user:password", both percent-decoded first.
std::string basic_authorization(std::string_view userinfo) {
  // Without a colon the whole userinfo is the user and the password is empty, so "bob" still
  // encodes "bob:". With several colons only the first one splits, so the later ones stay in the
  // password.
  std::size_t colon = userinfo.find(':');
  std::string user = percent_decode(userinfo.substr(0, colon));
  std::string password = colon == std::string_view::npos ? "" : percent_decode(userinfo.substr(colon + 1));
  return "Basic " + base64(user + ":" + password);
}

}  // namespace

korvo::Result<ParsedUrl> parse_url(std::string_view url) {
  ParsedUrl out;
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return korvo::error("relative URL without a base");
  std::string scheme(url.substr(0, scheme_end));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  out.tls = scheme == "https" || scheme == "wss";
  if (!out.tls && scheme != "http" && scheme != "ws") return korvo::error("URL scheme is not allowed");
  out.scheme = scheme;
  std::string_view rest = url.substr(scheme_end + 3);
  // Everything from '#' on is dropped before the authority and target are split at the first '/'
  // or '?', so no fragment reaches the target.
  rest = rest.substr(0, rest.find('#'));
  std::size_t auth_end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, auth_end);
  std::string_view target = auth_end == std::string_view::npos ? std::string_view() : rest.substr(auth_end);
  // The last '@' separates the credentials from the host, so an unescaped '@' inside a password
  // stays in the userinfo.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    out.authorization = basic_authorization(authority.substr(0, at));
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority, port_text;
  // A bracketed IPv6 literal is unwrapped. Anything after ']' must be ":port", so "[::1]x" is
  // rejected and "[::1]" keeps the default port.
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return korvo::error("invalid IPv6 address");
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return korvo::error("invalid IPv6 address");
      port_text = after.substr(1);
    }
  } else if (std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port_text = authority.substr(colon + 1);
  }
  // This check also guarantees that authority is non-empty, which the front() call further down
  // depends on.
  if (host.empty()) return korvo::error("empty host");
  out.host = std::string(host);
  out.port = out.tls ? 443 : 80;
  if (!port_text.empty()) {
    unsigned long value = 0;
    // from_chars rejects a sign, the end check rejects trailing text such as "80x", and the bound
    // rejects anything above 65535 before the narrowing cast.
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    if (ec != std::errc() || end != port_text.data() + port_text.size() || value > 65535)
      return korvo::error("invalid port number");
    out.port = static_cast<std::uint16_t>(value);
  }
  out.target = target.empty() ? "/" : std::string(target);
  if (out.target.front() == '?') out.target.insert(0, "/");
  bool default_port = out.port == (out.tls ? 443 : 80);
  std::string bracketed = authority.front() == '[' ? "[" + out.host + "]" : out.host;
  out.host_header = default_port ? bracketed : bracketed + ":" + std::to_string(out.port);
  return out;
}

std::optional<boost::asio::ip::tcp::resolver::results_type> literal_endpoint(const std::string& host,
                                                                              std::uint16_t port) {
  boost::system::error_code ec;
  // make_address accepts only IPv4 or IPv6 literals. A host name fails here, and the caller has to
  // resolve it.
  auto address = boost::asio::ip::make_address(host, ec);
  if (ec) return std::nullopt;
  // Builds a one-entry result list that carries the host and the port text, so the caller can
  // connect as if a resolver had answered.
  return boost::asio::ip::tcp::resolver::results_type::create(boost::asio::ip::tcp::endpoint(address, port), host,
                                                              std::to_string(port));
}

std::string describe(const boost::system::error_code& ec) {
  // End of stream gets its own wording, saying the message was cut short. Every other error uses
  // its own message text.
  if (ec == boost::asio::error::eof) return "connection closed before message completed";
  return ec.message();
}

}  // namespace korvo::net::detail
