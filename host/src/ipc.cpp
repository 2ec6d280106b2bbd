// IPC: a page's script message is checked (own page, token) and dispatched as
// an invocation to a host command or to the program's handler.
#include "core.h"

#include "host/callback_guard.h"
#include "korvo/json/parse.h"

namespace host::detail {

namespace {

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view in) {
  std::vector<std::uint8_t> out;
  unsigned buf = 0;
  int bits = 0;
  for (char ch : in) {
    int v;
    if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
    else if (ch == '+') v = 62;
    else if (ch == '/') v = 63;
    else if (ch == '=') break;
    else return std::nullopt;
    buf = (buf << 6) | unsigned(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(std::uint8_t(buf >> bits));
    }
  }
  return out;
}

const std::string kTooDeep =
    "IPC message refused: nested deeper than " + std::to_string(korvo::json::kMaxNesting) + " levels";

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
};

}  // namespace

gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<WindowRef*>(data);
  if (!jsc_value_is_string(value)) return TRUE;  // not ours: no answer
  char* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  g_free(text);
  // Set up before anything can throw: the reply is released whatever happens.
  auto r = std::make_shared<Reply>();
  r->core = w->owner->weak_from_this();
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  r->send = [pending](bool ok, std::string json) {
    if (ok) {
      JSCValue* v = jsc_value_new_string(pending->js, json.c_str());
      webkit_script_message_reply_return_value(pending->reply, v);
      g_object_unref(v);
    }
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->js);
    delete pending;
  };
  track_call(*w, r);
  if (!guard_callback("a page message", [&] { w->owner->handle_message(w, message, r); }))
    reject_reply(r, "IPC message failed");
  return TRUE;
}

void AppCore::handle_message(WindowRef* w, const std::string& text, std::shared_ptr<Reply> reply) {
  auto drop = [&] { release_reply(*reply); };  // no answer at all
  const char* uri = webkit_web_view_get_uri(w->view);
  std::string_view page = uri ? uri : "";
  if (page.substr(0, origin.size() + 1) != origin + "/") return drop();
  // The envelope {t, c, a} holds the arguments one level down. Too deep a
  // message is answered, whoever sent it: nothing of it has been read.
  constexpr int kEnvelopeNesting = korvo::json::kMaxNesting + 1;
  if (korvo::json::nested_deeper_than(text, kEnvelopeNesting)) return reject_reply(reply, kTooDeep);
  auto parsed = korvo::json::parse(text, kEnvelopeNesting);
  if (!parsed || !parsed->is_object()) return drop();
  auto& msg = *parsed;
  auto t = msg.find("t");
  auto c = msg.find("c");
  if (t == msg.end() || !t->is_string() || *t != token_ || c == msg.end() || !c->is_string()) return drop();

  std::string command = c->get<std::string>();
  nlohmann::json args = nlohmann::json::object();
  std::optional<std::vector<std::uint8_t>> bytes;
  if (auto b = msg.find("b"); b != msg.end() && b->is_string()) {
    bytes = base64_decode(b->get<std::string>());
    if (!bytes) return drop();
  } else if (auto a = msg.find("a"); a != msg.end()) {
    args = std::move(*a);
  }
  reply->command = command;
  reply->core = weak_from_this();
  Invocation inv = make_invocation(command, std::move(args), std::move(bytes), w->label, reply);

  // A handler's exception ends here as the call's rejection with the command's
  // fixed text (its own text goes to standard error); it never reaches the main
  // loop. An invocation dropped while it unwinds leaves the answer to us.
  reply->dispatching = true;
  try {
    dispatch(w->label, inv);
  } catch (...) {
    reject_reply(reply, command_exception(command));
  }
  reply->dispatching = false;
  if (reply->dropped_while_unwinding) reject_reply(reply, "Command " + command + " was dropped without an answer");
}

void AppCore::dispatch(const std::string& label, Invocation& inv) {
  const std::string& command = inv.command();
  if (command.starts_with("plugin:")) {
    CommandHandler handler;
    CommandGate gate_fn;
    {
      std::lock_guard lock(mu);
      if (auto it = commands.find(command); it != commands.end()) handler = it->second;
      gate_fn = gate;
    }
    if (gate_fn) {
      CommandCall call{command, label, label, origin, true, &inv.args()};
      if (auto admitted = gate_fn(call); !admitted) return inv.reject(admitted.error());
    }
    if (!handler) return inv.reject("Command " + command + " not found");
    return handler(std::move(inv));
  }
  bool handled = invoke_ && invoke_(inv);
  if (!handled && !inv.answered()) inv.reject("Command " + command + " not found");
}

}  // namespace host::detail
