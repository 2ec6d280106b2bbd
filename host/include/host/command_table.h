#pragma once
// A program's table of IPC commands: each row names a command, its page argument keys
// in reading order and the body that runs it; the row reads the arguments from the
// call, typed as the body's parameters, and answers inline or as a task on the runtime.
//
//   // The program's call: the host's Call, plus one inject overload for each parameter
//   // type T a body may take that the page never sends.
//   struct CommandCall : host::commands::Call<host::AppHandle> {
//     korvo::Result<host::AppHandle> inject(std::type_identity<host::AppHandle>) const;
//   };
//   using Row = host::commands::Row<CommandCall>;
//   const std::vector<Row> rows = {
//       host::commands::task_command<CommandCall, &get_profiles>("get_profiles"),
//       host::commands::task_command<CommandCall, &set_active_profile>("set_active_profile", "profileName"),
//   };
//   builder.invoke_handler(host::commands::invoke_handler(rows));  // rows outlive the host
//   host::commands::run(rows, std::move(call), spawn);             // in tests: false for an unknown name
//
// Any type with the members of Call can serve as a table's call (a test may answer
// into a variable); invoke_handler needs a program call derived from Call.
//
// Parameters: T is required (absent, null or another JSON type is refused),
// std::optional<T> is optional (absent or null gives no value). Values are read by
// the record codec. The first argument that fails ends the reading with the host's
// invalid-argument text (host/args.h); the body does not run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/app.h"
#include "host/args.h"
#include "host/callback_guard.h"
#include "host/runtime.h"
#include "korvo/json/codec.h"
#include "korvo/result.h"

namespace host::commands {

// Starts a task on the runtime; nothing waits for it.
using Spawner = std::function<void(host::Task<void>)>;

// One call of a command, apart from the host that carried it. `App` is what the bodies
// get of the running application (tests give a stand-in).
template <typename A>
struct Call {
  using App = A;
  std::string command;
  nlohmann::json args;                             // the arguments object
  std::optional<std::vector<std::uint8_t>> bytes;  // a raw payload instead of an object
  App app;
  std::function<void(korvo::Result<host::RawJson>)> answer;  // called exactly once
};

// A parameter the call supplies itself rather than the page.
template <typename Call, typename T>
concept Injected = requires(const Call& c) {
  { c.inject(std::type_identity<T>{}) } -> std::same_as<korvo::Result<T>>;
};

namespace detail {

// The member `key` of the call's arguments (nullptr when absent), or the host's text
// for a call that carried raw bytes.
template <typename Call>
korvo::Result<const nlohmann::json*> member_of(const Call& call, std::string_view key) {
  if (call.bytes) {
    return korvo::error(
        host::invalid_args(call.command, key, host::detail::bytes_payload_cause(call.command, key)));
  }
  if (!call.args.is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = call.args.find(std::string(key));
  return it == call.args.end() ? nullptr : &*it;
}

template <typename T>
struct ArgReader {
  template <typename Call>
  static korvo::Result<T> read(const Call& call, std::string_view key) {
    auto m = member_of(call, key);
    if (!m) return korvo::error(m.error());
    if (*m == nullptr) {
      return korvo::error(
          host::invalid_args(call.command, key, host::detail::missing_key_cause(call.command, key)));
    }
    auto v = korvo::json::from_value<T>(**m);
    if (!v) return korvo::error(host::invalid_args(call.command, key, v.error()));
    return v;
  }
};

template <typename T>
struct ArgReader<std::optional<T>> {
  template <typename Call>
  static korvo::Result<std::optional<T>> read(const Call& call, std::string_view key) {
    auto m = member_of(call, key);
    if (!m) return korvo::error(m.error());
    if (*m == nullptr || (*m)->is_null()) return std::optional<T>();
    auto v = korvo::json::from_value<T>(**m);
    if (!v) return korvo::error(host::invalid_args(call.command, key, v.error()));
    return std::optional<T>(std::move(v).value());
  }
};

template <typename F>
struct BodyTraits;

template <typename R, typename... A>
struct BodyTraits<R (*)(A...)> {
  using Args = std::tuple<A...>;
  using Result = R;
  template <typename Call>
  static constexpr std::size_t page_args = (0 + ... + (Injected<Call, A> ? 0 : 1));
};

}  // namespace detail

template <typename Call>
struct Row {
  std::string_view name;
  std::vector<std::string_view> keys;  // the page's argument keys, in reading order
  void (*run)(const Row& self, Call call, const Spawner& spawn);
};

namespace detail {

template <typename Call, typename... A, std::size_t... I>
korvo::Result<std::tuple<A...>> read_args(const Row<Call>& row, const Call& call, std::index_sequence<I...>) {
  std::tuple<std::optional<A>...> values;
  std::optional<std::string> failure;
  std::size_t next_key = 0;
  auto read_one = [&]<typename T>(std::optional<T>& slot) {
    korvo::Result<T> r = [&] {
      if constexpr (Injected<Call, T>) {
        return call.inject(std::type_identity<T>{});
      } else {
        return ArgReader<T>::read(call, row.keys[next_key++]);
      }
    }();
    if (!r) {
      failure = r.error();
      return false;
    }
    slot.emplace(std::move(r).value());
    return true;
  };
  (void)read_one;  // bodies without parameters read nothing
  (void)(read_one(std::get<I>(values)) && ...);
  if (failure) return korvo::error(std::move(*failure));
  return std::tuple<A...>(std::move(*std::get<I>(values))...);
}

template <typename Call, auto Body>
korvo::Result<typename BodyTraits<decltype(Body)>::Args> read_args(const Row<Call>& row, const Call& call) {
  using Args = typename BodyTraits<decltype(Body)>::Args;
  return [&]<typename... A>(std::tuple<A...>*) {
    return read_args<Call, A...>(row, call, std::index_sequence_for<A...>{});
  }(static_cast<Args*>(nullptr));
}

// A body that throws answers its call with the command's fixed failure text,
// never the exception's own; that goes to standard error (host/callback_guard.h).
template <typename Call, auto Body>
void run_inline(const Row<Call>& self, Call call, const Spawner&) {
  auto args = read_args<Call, Body>(self, call);
  if (!args) return call.answer(korvo::error(args.error()));
  std::optional<std::string> failure;
  try {
    call.answer(std::apply(Body, std::move(args).value()));
    return;
  } catch (...) {
    failure = host::command_exception(call.command);
  }
  call.answer(korvo::error(std::move(*failure)));
}

template <typename Call, auto Body>
host::Task<void> task_body(const Row<Call>& self, Call call) {
  auto args = read_args<Call, Body>(self, call);
  if (!args) {
    call.answer(korvo::error(args.error()));
    co_return;
  }
  std::optional<std::string> failure;
  try {
    auto answer = co_await std::apply(Body, std::move(args).value());
    call.answer(std::move(answer));
    co_return;
  } catch (...) {
    failure = host::command_exception(call.command);
  }
  call.answer(korvo::error(std::move(*failure)));
}

template <typename Call, auto Body>
void run_task(const Row<Call>& self, Call call, const Spawner& spawn) {
  spawn(task_body<Call, Body>(self, std::move(call)));
}

}  // namespace detail

// A command answered before the dispatcher returns, on the thread that delivered it.
template <typename Call, auto Body, typename... Keys>
Row<Call> inline_command(std::string_view name, Keys... keys) {
  static_assert(sizeof...(Keys) == detail::BodyTraits<decltype(Body)>::template page_args<Call>,
                "one key per page argument");
  return Row<Call>{name, {std::string_view(keys)...}, &detail::run_inline<Call, Body>};
}

// A command whose body is a task on the runtime: one task per call.
template <typename Call, auto Body, typename... Keys>
Row<Call> task_command(std::string_view name, Keys... keys) {
  static_assert(sizeof...(Keys) == detail::BodyTraits<decltype(Body)>::template page_args<Call>,
                "one key per page argument");
  return Row<Call>{name, {std::string_view(keys)...}, &detail::run_task<Call, Body>};
}

// The row named `name` (exact, case-sensitive comparison), or nullptr.
template <typename Call>
const Row<Call>* find(const std::vector<Row<Call>>& rows, std::string_view name) {
  for (const Row<Call>& r : rows) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

// Runs the row that `call` names; false, with nothing answered, when there is none.
template <typename Call>
bool run(const std::vector<Row<Call>>& rows, Call call, const Spawner& spawn) {
  const Row<Call>* row = find(rows, call.command);
  if (row == nullptr) return false;
  row->run(*row, std::move(call), spawn);
  return true;
}

// The names of the table, in table order.
template <typename Call>
std::vector<std::string_view> names(const std::vector<Row<Call>>& rows) {
  std::vector<std::string_view> out;
  for (const Row<Call>& r : rows) out.push_back(r.name);
  return out;
}

// The host's invoke handler for `rows`, which must outlive it: an invocation whose name
// is in the table becomes a call, its app made from the invocation's application, and
// runs; task commands go to that application's runtime. The handler answers false, with
// the invocation left alone, for a name that is not in the table.
template <typename Call>
host::InvokeHandler invoke_handler(const std::vector<Row<Call>>& rows) {
  return [&rows](host::Invocation& invocation) {
    if (find(rows, invocation.command()) == nullptr) return false;
    auto inv = std::make_shared<host::Invocation>(std::move(invocation));
    Call call{{inv->command(), inv->args(), inv->bytes(), typename Call::App(inv->app()),
               [inv](korvo::Result<host::RawJson> r) { inv->respond(std::move(r)); }}};
    host::Runtime& runtime = inv->app().runtime();
    return run(rows, std::move(call), [&runtime](host::Task<void> task) { runtime.spawn(std::move(task)); });
  };
}

}  // namespace host::commands
