#include "korvo/net/resolve.h"

#include <system_error>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net_detail.h"

namespace korvo::net {

namespace asio = boost::asio;

Result<Endpoints> system_lookup(const std::string& host, std::uint16_t port) {
  // The synchronous resolver runs getaddrinfo right here; its context only has to exist.
  asio::io_context unused;
  asio::ip::tcp::resolver resolver(unused);
  boost::system::error_code ec;
  auto found = resolver.resolve(host, std::to_string(port), ec);
  if (ec) return error(detail::describe(ec));
  return found;
}

namespace detail {

std::shared_ptr<LookupChannel> start_lookup(const asio::any_io_executor& executor, std::string host,
                                            std::uint16_t port, Lookup lookup) {
  auto channel = std::make_shared<LookupChannel>(executor, 1);
  auto deliver = [channel](Result<Endpoints> found) {
    channel->try_send(boost::system::error_code(), std::make_shared<Result<Endpoints>>(std::move(found)));
  };
  try {
    std::thread([deliver, lookup = std::move(lookup), host = std::move(host), port] {
      deliver(lookup(host, port));
    }).detach();
  } catch (const std::system_error& e) {
    deliver(error(e.code().message()));
  }
  return channel;
}

asio::awaitable<Result<Endpoints>> take_lookup(std::shared_ptr<LookupChannel> channel) {
  auto [ec, found] = co_await channel->async_receive(asio::as_tuple(asio::use_awaitable));
  if (ec || !found) co_return error("operation cancelled");
  co_return std::move(*found);
}

}  // namespace detail

asio::awaitable<Result<Endpoints>> resolve(std::string host, std::uint16_t port,
                                           std::optional<std::chrono::milliseconds> limit,
                                           Lookup lookup) {
  auto executor = co_await asio::this_coro::executor;
  auto channel = detail::start_lookup(executor, std::move(host), port, std::move(lookup));
  if (!limit) co_return co_await detail::take_lookup(channel);
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(executor, *limit);
  auto first = co_await (detail::take_lookup(channel) || timer.async_wait(asio::use_awaitable));
  if (first.index() == 1) co_return error("operation timed out");
  co_return std::move(std::get<0>(first));
}

}  // namespace korvo::net
