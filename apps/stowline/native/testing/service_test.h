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
#include "testing/sim_test.h"
#include "testing/recording_ui.h"

namespace stowline::testing {

using sim::testing::run;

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
  return result ? result->text() : "error: " + result.error();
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

using sim::testing::TempHome;

// The simulated service (sim::testing::SimTest) plus a recorder of the events and
// notifications that command bodies send through `app`.
class ServiceTest : public sim::testing::SimTest {
 protected:
  std::shared_ptr<RecordingUi> ui = std::make_shared<RecordingUi>();
  UiHandle app{ui};
};

}  // namespace stowline::testing
