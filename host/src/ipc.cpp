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

// What a message gets that the host cannot take as a call: its refusal, through
// the message's own reply, so that the page's call settles with it.
const std::string kTooDeep =
    "IPC message refused: nested deeper than " + std::to_string(korvo::json::kMaxNesting) + " levels";
constexpr std::string_view kNotJson = "IPC message refused: not JSON text";
constexpr std::string_view kLoneSurrogate =
    "IPC message refused: a string in it holds half of a surrogate pair, which is not text";
constexpr std::string_view kNotObject = "IPC message refused: not a JSON object";
constexpr std::string_view kNotCall = "IPC message refused: not a call (a call number and a command name)";
constexpr std::string_view kNotBase64 = "IPC message refused: its bytes are not base64";
constexpr std::string_view kMessageFailed = "IPC message failed";

// The envelope {t, i, c, a} holds the arguments one level down.
constexpr int kEnvelopeNesting = korvo::json::kMaxNesting + 1;

// The largest call id a page's number holds exactly.
constexpr std::uint64_t kMaxCallId = (std::uint64_t(1) << 53) - 1;

// Hands a call's answer to the page of `w`, as events are handed over (call_in_page),
// unless the window has gone or is going.
void answer_in_page(WindowRef& w, std::uint64_t id, const std::string& envelope) {
  if (!window_stays(w) || !w.view) return;
  static constexpr std::string_view kAnswer =
      "if (window.__HOST_INTERNALS__) window.__HOST_INTERNALS__.__answer(i, r);";
  call_in_page(w.view, kAnswer,
               {{"i", g_variant_new_double(double(id))}, {"r", g_variant_new_string(envelope.c_str())}});
}

// Returns `text`, a call's rejection, through the message's reply. Handler only.
void refuse(JSCValue* value, WebKitScriptMessageReply* reply, std::string_view text) {
  JSCValue* v = jsc_value_new_string(jsc_value_get_context(value), rejection(std::string(text)).c_str());
  webkit_script_message_reply_return_value(reply, v);
  g_object_unref(v);
}

}  // namespace

// The engine's objects of a message (its value, its context, its reply) are the
// handler's only: the engine lets go of the context it reads messages in once it
// has not used it for a while, so one kept for a later answer would be torn down
// wherever that answer came, and a value made in it would be read in another. A
// call the host has taken gets its answer later by its id (answer_in_page), and its
// reply goes back empty when the handler returns. A message of the program's own
// page that the host cannot take as a call is refused here, through its reply, so
// no call of the page waits for good; another page's message gets nothing.
gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<WindowRef*>(data);
  // Too deep a message is answered, whoever sent it: nothing of it is read.
  std::optional<std::string> message;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = text ? text : "";
    g_free(text);
    if (korvo::json::nested_deeper_than(*message, kEnvelopeNesting)) {
      refuse(value, reply, kTooDeep);
      return TRUE;
    }
  }
  if (!w->owner->shows_own_page(*w)) return TRUE;
  std::optional<std::string_view> refusal = kNotJson;  // a value that is no text
  if (message && !guard_callback("a page message", [&] { refusal = w->owner->handle_message(w, *message); }))
    refusal = kMessageFailed;
  if (refusal) refuse(value, reply, *refusal);
  return TRUE;
}

bool AppCore::shows_own_page(const WindowRef& w) const {
  const char* uri = w.view ? webkit_web_view_get_uri(w.view) : nullptr;
  std::string_view page = uri ? uri : "";
  return page.substr(0, origin.size() + 1) == origin + "/";
}

std::optional<std::string_view> AppCore::handle_message(WindowRef* w, const std::string& text) {
  auto parsed = korvo::json::parse(text, kEnvelopeNesting);
  if (!parsed) {
    // A page's own serialiser writes a lone UTF-16 surrogate as an escape, which is
    // JSON's grammar but no text; the reader refuses it.
    return parsed.error().find("surrogate") != std::string::npos ? kLoneSurrogate : kNotJson;
  }
  if (!parsed->is_object()) return kNotObject;
  auto& msg = *parsed;
  auto t = msg.find("t");
  if (t == msg.end() || !t->is_string() || *t != token_) return std::nullopt;  // not the page's bridge: no answer
  auto i = msg.find("i");
  auto c = msg.find("c");
  if (i == msg.end() || !i->is_number_unsigned() || i->get<std::uint64_t>() > kMaxCallId || c == msg.end() ||
      !c->is_string())
    return kNotCall;

  std::string command = c->get<std::string>();
  nlohmann::json args = nlohmann::json::object();
  std::optional<std::vector<std::uint8_t>> bytes;
  if (auto b = msg.find("b"); b != msg.end() && b->is_string()) {
    bytes = base64_decode(b->get<std::string>());
    if (!bytes) return kNotBase64;
  } else if (auto a = msg.find("a"); a != msg.end()) {
    args = std::move(*a);
  }
  // From here the call has an answer, whatever happens. It goes into the page the
  // window holds now, unless the window has gone or shows another page by then
  // (end_pending_calls).
  auto reply = std::make_shared<Reply>();
  reply->core = weak_from_this();
  reply->send = [window = w->weak_from_this(), id = i->get<std::uint64_t>()](std::string json) {
    if (auto target = window.lock()) answer_in_page(*target, id, json);
  };
  track_call(*w, reply);

  // A handler's exception ends here as the call's rejection with the command's
  // fixed text (its own text goes to standard error); it never reaches the main
  // loop. An invocation dropped while it unwinds leaves the answer to us.
  reply->dispatching = true;
  try {
    Invocation inv = make_invocation(command, std::move(args), std::move(bytes), w->label, reply);
    dispatch(w->label, inv);
  } catch (...) {
    reject_reply(reply, command_exception(command));
  }
  reply->dispatching = false;
  if (reply->dropped_while_unwinding) reject_reply(reply, "Command " + command + " was dropped without an answer");
  return std::nullopt;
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
