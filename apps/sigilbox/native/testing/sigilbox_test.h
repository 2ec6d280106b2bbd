#pragma once
// Test support for sigilbox's commands: the simulated service under a temporary home
// folder, with the connection settings store reading that folder, and a way to call a
// command through the dispatcher as a page would.
//
//   class T : public sigilbox::testing::CommandTest {};
//   TEST_F(T, X) { EXPECT_EQ(call("get_profiles"), "{...}"); }

#include <future>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "dispatcher.h"
#include "model/conn_settings.h"
#include "testing/sim_test.h"

namespace sigilbox::testing {

// The answer's JSON text, or "error: " and the error text.
inline std::string show(const CommandResult& result) {
  return result ? result->text() : "error: " + result.error();
}

// Calls `command` through the dispatcher with `args` and waits for its answer;
// "not found" when the table has no such name.
inline std::string call(std::string command, nlohmann::json args = nlohmann::json::object(),
                        std::optional<std::vector<std::uint8_t>> bytes = std::nullopt) {
  boost::asio::thread_pool pool(2);
  auto answer = std::make_shared<std::promise<std::string>>();
  auto future = answer->get_future();
  CommandCall c{{std::move(command), std::move(args), std::move(bytes), std::nullopt,
                 [answer](CommandResult r) { answer->set_value(show(r)); }}};
  bool found = host::commands::run(command_table(), std::move(c), [&pool](host::Task<void> task) {
    boost::asio::co_spawn(pool, std::move(task), boost::asio::detached);
  });
  std::string out = found ? future.get() : "not found";
  pool.stop();
  pool.join();
  return out;
}

class CommandTest : public sim::testing::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    set_profile_folder_lookup([home = home_.path().string()] { return std::optional<std::string>(home); });
    load_conn_config();
  }
  void TearDown() override {
    SimTest::TearDown();
    set_profile_folder_lookup([] { return std::optional<std::string>(); });
  }
};

}  // namespace sigilbox::testing
