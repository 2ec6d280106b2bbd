/*
 * run() drives one awaitable on its own io_context to the end and hands back its value, rethrowing
 * anything it threw. ServiceTest starts a simulated service in a fresh, randomly named folder
 * under the system temp directory for each test, and removes both in TearDown.
 */
#pragma once
// Shared by the client tests: a simulated service in a temporary home folder,
// and a way to run one coroutine to its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>

#include <boost/asio.hpp>

#include "core/server.h"

namespace korvo::net::testing {

template <class T>
T run(boost::asio::awaitable<T> op) {
  boost::asio::io_context ioc;
  std::optional<T> out;
  std::exception_ptr failure;
  boost::asio::co_spawn(
      ioc, [&]() -> boost::asio::awaitable<void> { out.emplace(co_await std::move(op)); },
      [&](std::exception_ptr e) { failure = e; });
  ioc.run();
  // out is filled only when the coroutine finishes, so a failure is rethrown before out is read.
  if (failure) std::rethrow_exception(failure);
  return std::move(*out);
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(home_);
  }

  void start(std::string token) {
    // Calling start() again tears down the running server and its folder first, so a test can
    // restart with another token.
    if (server_) TearDown();
    std::random_device rd;
    home_ = std::filesystem::temp_directory_path() / ("korvo-net-test-" + std::to_string(rd()));
    std::filesystem::create_directories(home_);
    sim::Options options;
    options.home = home_;
    options.token = std::move(token);
    auto started = sim::Server::start(options);
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(started.value());
  }

  sim::Server& sim() { return *server_; }
  std::string url(std::string_view path) { return server_->base_url() + std::string(path); }

  std::filesystem::path home_;
  std::unique_ptr<sim::Server> server_;
};

}  // namespace korvo::net::testing
