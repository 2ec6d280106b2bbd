// The four commands answered in-process, on the main thread: a fixed text, what conn.json
// holds, and a fixed list of application templates.

#include <cstdint>
#include <string>
#include <vector>

#include "commands.h"
#include "korvo/json/codec.h"
#include "model/discovery.h"

namespace stowline {
namespace {

struct TemplateApp {
  std::string id;
  std::string name;
  std::string description;
  std::string version;
  std::string category;

  static constexpr auto json_record() {
    using R = TemplateApp;
    using korvo::json::field;
    // Each member maps to a key of the same name, in this order.
    return korvo::json::record("TemplateApp", field("id", &R::id), field("name", &R::name),
                               field("description", &R::description), field("version", &R::version),
                               field("category", &R::category));
  }
};

struct ConnectionInfo {
  // The copy made by `get_connection_info` passes the read values through.
  std::uint64_t port = 0;
  std::string token;

  static constexpr auto json_record() {
    using R = ConnectionInfo;
    using korvo::json::field;
    return korvo::json::record("ConnectionInfo", field("port", &R::port), field("token", &R::token));
  }
};

constexpr std::string_view kInitializeAnswer = "SDK initialization started";

// Always the same two Mobile templates at version 1.0.0.
std::vector<TemplateApp> template_apps() {
  return {
      {"mobile-template-1", "Basic Mobile App", "A simple mobile application template", "1.0.0", "Mobile"},
      {"mobile-template-2", "UI Components Demo", "Demonstrates various UI components", "1.0.0", "Mobile"},
  };
}

}  // namespace

// Only answers the fixed text; nothing is started here.
CommandResult initialize_sdk() { return json_answer(kInitializeAnswer); }

CommandResult get_server_port() {
  auto port = read_server_port();
  if (!port) return korvo::error(port.error());
  return json_answer(*port);
}

CommandResult get_connection_info() {
  auto info = read_connection_info();
  if (!info) return korvo::error(info.error());
  // The read values are copied into a local record, with the token moved, before being written as
  // JSON text.
  return host::RawJson{korvo::json::to_text(ConnectionInfo{info->port, std::move(info->token)})};
}

// Both arguments are ignored; every call gets the same list.
CommandResult get_template_apps(std::string /*app_type*/, std::string /*version*/) {
  return host::RawJson{korvo::json::to_text(template_apps())};
}

}  // namespace stowline
