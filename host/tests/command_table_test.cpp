// A task command whose body throws answers its call with the exception's text.
#include "host/command_table.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <stdexcept>

namespace {

using Answer = korvo::Result<std::string>;

struct Call {
  std::string command;
  nlohmann::json args;
  std::optional<std::vector<std::uint8_t>> bytes;
  std::shared_ptr<std::optional<Answer>> out;
  void answer(Answer r) { *out = std::move(r); }
};

host::Task<Answer> echo(std::string text) { co_return text; }

host::Task<Answer> throwing(std::string why) {
  if (!why.empty()) throw std::runtime_error(why);
  co_return std::string("not thrown");
}

TEST(CommandTable, TaskBodiesThatThrowAnswerWithTheText) {
  const std::vector<host::commands::Row<Call>> rows = {
      host::commands::task_command<Call, &echo>("echo", "text"),
      host::commands::task_command<Call, &throwing>("throwing", "why"),
  };
  struct Case {
    const char* command;
    nlohmann::json args;
    std::string shown;
  };
  const Case cases[] = {
      {"echo", {{"text", "hi"}}, "hi"},
      {"throwing", {{"why", "the body threw"}}, "error: the body threw"},
      {"throwing", {{"why", ""}}, "not thrown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    boost::asio::io_context io;
    auto out = std::make_shared<std::optional<Answer>>();
    ASSERT_TRUE(host::commands::run(rows, Call{c.command, c.args, std::nullopt, out}, [&](host::Task<void> task) {
      boost::asio::co_spawn(io, std::move(task), boost::asio::detached);
    }));
    io.run();
    ASSERT_TRUE(out->has_value());
    EXPECT_EQ(**out ? ***out : "error: " + (*out)->error(), c.shown);
  }
}

}  // namespace
