#pragma once
// Test support for code that talks to the SDK service: a simulated service announced
// under a temporary home folder, and a way to run a task to its end.
//
//   class MyTest : public sim::testing::SimTest {};   // sim() is the running service,
//   TEST_F(MyTest, X) {                               // HOME points at its home folder
//     answer("GET", "/getProfiles", 500, R"({"status":"error"})");
//     auto result = sim::testing::run(some_task());
//     EXPECT_EQ(targets(), ...);
//   }

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "core/server.h"

namespace sim::testing {

template <class T>
boost::asio::awaitable<void> deliver(boost::asio::awaitable<T> task, std::shared_ptr<std::promise<T>> answer) {
  answer->set_value(co_await std::move(task));
}

// Runs a task on a small pool and waits for its value; whatever the task left running
// is abandoned with the pool. `answered_after` gets the time the value took.
template <class T>
T run(boost::asio::awaitable<T> task, std::chrono::steady_clock::duration* answered_after = nullptr) {
  boost::asio::thread_pool pool(2);
  auto answer = std::make_shared<std::promise<T>>();
  auto future = answer->get_future();
  auto started = std::chrono::steady_clock::now();
  boost::asio::co_spawn(pool, deliver(std::move(task), answer), boost::asio::detached);
  T result = future.get();
  if (answered_after) *answered_after = std::chrono::steady_clock::now() - started;
  pool.stop();
  pool.join();
  return result;
}

// A fresh folder that HOME points at while it lives.
class TempHome {
 public:
  TempHome() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("korvo-home-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
    const char* old = std::getenv("HOME");
    if (old) old_home_ = old;
    setenv("HOME", path_.c_str(), 1);
  }
  ~TempHome() {
    if (old_home_)
      setenv("HOME", old_home_->c_str(), 1);
    else
      unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_home_;
};

class SimTest : public ::testing::Test {
 protected:
  // Changes the service's options before it starts.
  virtual void configure(sim::Options& /*options*/) {}

  void SetUp() override {
    sim::Options options;
    options.home = home_.path();
    configure(options);
    auto started = sim::Server::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(started).value();
  }
  void TearDown() override {
    if (server_) server_->stop();
  }

  sim::Server& sim() { return *server_; }
  std::string api(std::string_view path) const { return server_->base_url() + std::string(path); }

  // Scripts an answer on a path under "/api/v1".
  void answer(std::string method, std::string_view path, int status, std::string body,
              std::string content_type = "application/json") {
    sim::Reply reply{status, {{"Content-Type", std::move(content_type)}}, std::move(body)};
    server_->script(std::move(method), "/api/v1" + std::string(path), sim::Script::answer(reply));
  }
  void script(std::string method, std::string_view path, sim::Script s) {
    server_->script(std::move(method), "/api/v1" + std::string(path), std::move(s));
  }

  // "METHOD target" of every request the service received, oldest first.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server_->requests()) out.push_back(r.method + " " + r.target);
    return out;
  }

  // Makes the connection file disappear.
  void remove_conn_json() { std::filesystem::remove(server_->conn_json_path()); }

  // Stops the service but leaves its connection file behind: connections are refused.
  void stop_service_keep_conn_json() {
    std::string conn;
    {
      std::ifstream in(server_->conn_json_path());
      conn.assign(std::istreambuf_iterator<char>(in), {});
    }
    server_->stop();
    std::ofstream(server_->conn_json_path()) << conn;
  }

  TempHome home_;
  std::unique_ptr<sim::Server> server_;
};

}  // namespace sim::testing
