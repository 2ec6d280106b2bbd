#pragma once
// Host name lookups that a stalled system resolver cannot hold up.
//
// The system's resolver blocks and cannot be cancelled. Each lookup here runs on a
// short-lived thread of its own and hands its answer to the coroutine that waits for
// it, so one stalled lookup holds up no other. A caller that stops waiting (its time
// limit ran out, or its request was cancelled) abandons the lookup; the late answer
// is dropped when it comes.
//
//   auto found = co_await korvo::net::resolve("repo.example", 443, std::chrono::seconds(5));
//   if (!found) ... found.error() is the resolver's text or "operation timed out"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "korvo/result.h"

namespace korvo::net {

using Endpoints = boost::asio::ip::tcp::resolver::results_type;

// A blocking lookup of host and port: the addresses, or the failure's text.
using Lookup = std::function<Result<Endpoints>(const std::string& host, std::uint16_t port)>;

// The system's resolver (getaddrinfo), called on the calling thread.
Result<Endpoints> system_lookup(const std::string& host, std::uint16_t port);

// Runs `lookup` on a thread of its own and waits for its answer, at most `limit` when
// one is given ("operation timed out" after that).
boost::asio::awaitable<Result<Endpoints>> resolve(std::string host, std::uint16_t port,
                                                  std::optional<std::chrono::milliseconds> limit,
                                                  Lookup lookup = system_lookup);

}  // namespace korvo::net
