#pragma once
// Small helpers shared by the HTTP and WebSocket clients.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "korvo/net/resolve.h"
#include "korvo/result.h"

namespace korvo::net::detail {

// Completion token for a step whose error is a value to look at, not an exception.
inline constexpr auto nothrow = boost::asio::as_tuple(boost::asio::use_awaitable);

// The standard reason phrase of an HTTP status code; empty when it has none.
std::string_view reason_phrase(unsigned code);

struct ParsedUrl {
  std::string scheme;       // lower case: http, https, ws or wss
  bool tls = false;
  std::string host;         // without brackets
  std::uint16_t port = 0;
  std::string target;       // path and query, "/" at the least
  std::string host_header;  // host, and ":port" unless it is the scheme's default
  std::string authorization;  // "Basic ..." for a URL with user name or password, else empty
};

// Splits an absolute http(s)/ws(s) URL. The error names what is wrong, never the URL.
// A user name and password in the URL become `authorization` (percent-decoded).
korvo::Result<ParsedUrl> parse_url(std::string_view url);

// The endpoint of an address literal such as "127.0.0.1", which needs no
// resolver round trip; nullopt for a host name.
std::optional<boost::asio::ip::tcp::resolver::results_type> literal_endpoint(const std::string& host,
                                                                              std::uint16_t port);

// A lookup under way on its own thread (resolve.h). The thread touches only this
// shared state, never an I/O object, so it may outlive the context that waited for
// it (a lookup abandoned at exit, or by a test whose context is gone).
class PendingLookup {
 public:
  // Ends the wait with "operation cancelled"; a late answer is dropped.
  void cancel();
  // Called once by the lookup's thread.
  void deliver(korvo::Result<Endpoints> found);
  // The answer when it has come, "operation cancelled" after cancel(), else nullopt.
  std::optional<korvo::Result<Endpoints>> take();

 private:
  std::mutex mutex_;
  std::optional<korvo::Result<Endpoints>> answer_;
  bool cancelled_ = false;
};
std::shared_ptr<PendingLookup> start_lookup(std::string host, std::uint16_t port, Lookup lookup);
// Waits for the answer on the calling coroutine's executor; a cancelled wait ends
// with "operation cancelled".
boost::asio::awaitable<korvo::Result<Endpoints>> take_lookup(std::shared_ptr<PendingLookup> pending);

// The text of a transport error as it appears after ": " in a failure description.
std::string describe(const boost::system::error_code& ec);

// Runs `op` on `strand` and resumes the caller with its result.
template <class T>
boost::asio::awaitable<T> run_on(boost::asio::strand<boost::asio::any_io_executor> strand,
                                 boost::asio::awaitable<T> op) {
  // co_spawn hands results over through a default-constructed value; Result has none.
  auto wrapped = [](boost::asio::awaitable<T> inner) -> boost::asio::awaitable<std::optional<T>> {
    co_return co_await std::move(inner);
  };
  auto result = co_await boost::asio::co_spawn(strand, wrapped(std::move(op)), boost::asio::use_awaitable);
  co_return std::move(*result);
}

}  // namespace korvo::net::detail
