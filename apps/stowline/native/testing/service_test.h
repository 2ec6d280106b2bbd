#pragma once
// Test support for the service commands: a simulated service announced under a temporary
// home folder, a way to run a command body to its answer, and captured trace lines.
//
//   ServiceTest fixture: `sim()` is the running service (HOME points at its home folder),
//   `ui` records events and notifications, `app` hands them to a command.
//   auto [answer, lines] = run_traced(install_sdk(app, "9.0", std::nullopt));

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "commands.h"
#include "core/server.h"
#include "testing/recording_ui.h"

namespace stowline::testing {

// Runs a command body on a small pool and waits for its answer; whatever the body left
// running is abandoned with the pool. `answered_after` gets the time the answer took.
template <class T>
host::Task<void> deliver(host::Task<T> task, std::shared_ptr<std::promise<T>> answer) {
  answer->set_value(co_await std::move(task));
}

template <class T>
T run(host::Task<T> task, std::chrono::steady_clock::duration* answered_after = nullptr) {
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

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

template <class T>
struct Traced {
  T answer;
  std::vector<std::string> lines;  // what the command wrote on standard output
};

template <class T>
Traced<T> run_traced(host::Task<T> task) {
  ::testing::internal::CaptureStdout();
  T answer = run(std::move(task));
  return {std::move(answer), split_lines(::testing::internal::GetCapturedStdout())};
}

// The answer's JSON text, or "error: " and the error text.
inline std::string show(const CommandResult& result) {
  return result ? result->text : "error: " + result.error();
}

// What a recorded event looks like in an expectation: its name and compact payload.
inline std::vector<std::string> show(const std::vector<RecordingUi::Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.name + " " + e.payload.dump());
  return out;
}

inline std::vector<std::string> show(const std::vector<RecordingUi::Notification>& notes) {
  std::vector<std::string> out;
  for (const auto& n : notes) out.push_back(n.title + ": " + n.body);
  return out;
}

class TempHome {
 public:
  TempHome() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("stowline-commands-" + std::to_string(seed()) + std::to_string(seed()));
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
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_home_;
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Options options;
    options.home = home_.path();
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

  // Makes the connection file disappear: every command fails at reading the port.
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
  std::shared_ptr<RecordingUi> ui = std::make_shared<RecordingUi>();
  UiHandle app{ui};
};

}  // namespace stowline::testing
