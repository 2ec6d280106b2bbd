// A command whose body throws answers its call with the command's fixed failure
// text; the exception's own text goes to standard error only.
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

// "" answers; "library" hands on text that is not UTF-8 unchecked, as the JSON
// library refuses to write it; anything else is thrown as it stands.
Answer body(const std::string& why) {
  if (why.empty()) return std::string("not thrown");
  if (why == "library") return nlohmann::json("CAF\xE9").dump();
  throw std::runtime_error(why);
}

host::Task<Answer> echo(std::string text) { co_return text; }
host::Task<Answer> task(std::string why) { co_return body(why); }
Answer now(std::string why) { return body(why); }

TEST(CommandTable, BodiesThatThrowAnswerTheCommandsFixedText) {
  const std::vector<host::commands::Row<Call>> rows = {
      host::commands::task_command<Call, &echo>("echo", "text"),
      host::commands::task_command<Call, &task>("task", "why"),
      host::commands::inline_command<Call, &now>("now", "why"),
  };
  const std::string library = "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0xE9";
  struct Case {
    const char* command;
    std::string why;
    std::string shown;   // what the page gets
    std::string logged;  // standard error
  };
  const Case cases[] = {
      {"echo", "hi", "hi", ""},
      {"task", "", "not thrown", ""},
      {"now", "", "not thrown", ""},
      {"task", "library", "error: Command task failed", "[task] " + library + "\n"},
      {"now", "library", "error: Command now failed", "[now] " + library + "\n"},
      {"task", "two\nlines", "error: Command task failed", "[task] two lines\n"},
      {"now", "thrown", "error: Command now failed", "[now] thrown\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.why);
    boost::asio::io_context io;
    auto out = std::make_shared<std::optional<Answer>>();
    const nlohmann::json args = {{"text", c.why}, {"why", c.why}};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(host::commands::run(rows, Call{c.command, args, std::nullopt, out}, [&](host::Task<void> t) {
      boost::asio::co_spawn(io, std::move(t), boost::asio::detached);
    }));
    io.run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged);
    ASSERT_TRUE(out->has_value());
    EXPECT_EQ(**out ? ***out : "error: " + (*out)->error(), c.shown);
  }
}

}  // namespace
