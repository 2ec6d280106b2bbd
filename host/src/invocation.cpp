// Invocations: one call from a page and its single answer.
#include "core.h"

#include <exception>

namespace host {

Invocation::Invocation(std::string command, nlohmann::json args, std::optional<std::vector<std::uint8_t>> bytes,
                       std::string window_label, AppHandle app, std::shared_ptr<detail::Reply> reply)
    : command_(std::move(command)),
      args_(std::move(args)),
      bytes_(std::move(bytes)),
      window_label_(std::move(window_label)),
      app_(std::move(app)),
      reply_(std::move(reply)) {}
Invocation::Invocation(Invocation&&) noexcept = default;
// The pending call of this invocation is rejected before it is replaced, so its page does not
// wait. The source's reply is moved out and left null, so its destructor does nothing.
Invocation& Invocation::operator=(Invocation&& o) noexcept {
  if (this != &o) {
    if (reply_ && !answered()) reject("Command " + command_ + " was dropped without an answer");
    command_ = std::move(o.command_);
    args_ = std::move(o.args_);
    bytes_ = std::move(o.bytes_);
    window_label_ = std::move(o.window_label_);
    app_ = std::move(o.app_);
    reply_ = std::move(o.reply_);
  }
  return *this;
}
// An unanswered call is rejected here. While handle_message is dispatching and an exception
// unwinds, only a flag is set, and handle_message answers with the command's exception text
// instead.
Invocation::~Invocation() {
  if (!reply_ || answered()) return;
  if (reply_->dispatching && std::uncaught_exceptions() > 0) {
    reply_->dropped_while_unwinding = true;  // the dispatcher answers for the exception
    return;
  }
  reject("Command " + command_ + " was dropped without an answer");
}

namespace {
// `answered` flips under the lock, so of answers racing from several threads only the first goes
// on. Once the core is gone, the answer is dropped.
void answer(const std::shared_ptr<detail::Reply>& reply, std::string envelope) {
  if (!reply) return;
  {
    std::lock_guard lock(reply->mu);
    if (reply->answered) return;
    reply->answered = true;
  }
  auto core = reply->core.lock();
  if (!core) return;
  if (core->on_main())
    detail::finish_reply(*reply, std::move(envelope));
  else
    core->post_to_main(
        [reply, envelope = std::move(envelope)]() mutable { detail::finish_reply(*reply, std::move(envelope)); });
}
}  // namespace

void detail::finish_reply(Reply& reply, std::string json) {
  // Exchanging `send` out runs it at most once, and a later call, or one after release_reply,
  // finds it empty.
  auto send = std::exchange(reply.send, nullptr);
  if (send) send(std::move(json));
}

void detail::track_call(WindowRef& w, const std::shared_ptr<Reply>& reply) {
  // Calls already sent on are forgotten here, so the list holds the pending ones only.
  std::erase_if(w.pending_calls, [](const std::weak_ptr<Reply>& p) {
    auto r = p.lock();
    return !r || !r->send;
  });
  w.pending_calls.push_back(reply);
}

void detail::release_reply(Reply& reply) {
  {
    std::lock_guard lock(reply.mu);
    // `answered` is set first so that any answer arriving from another thread stops in answer()
    // before it is queued.
    reply.answered = true;
  }
  reply.send = nullptr;
}

void detail::end_pending_calls(WindowRef& w) {
  // The list is emptied at once, so calls tracked after this, such as those of the next page, are
  // kept.
  for (const auto& p : std::exchange(w.pending_calls, {})) {
    if (auto r = p.lock()) release_reply(*r);
  }
}

void Invocation::resolve(nlohmann::json value) {
  answer(reply_, detail::dump(nlohmann::json{{"ok", true}, {"v", std::move(value)}}));
}
void Invocation::resolve(RawJson value) {
  // The text goes into the answer envelope as it stands; it must be exactly one value.
  if (!detail::is_json_value(value.text())) return reject("Command " + command_ + " answered with invalid JSON");
  // Example: the value text [1,2] gives {"ok":true,"v":[1,2]}; the check above refuses text that
  // would break this envelope.
  std::string envelope = R"({"ok":true,"v":)";
  envelope += value.text();
  envelope += '}';
  answer(reply_, std::move(envelope));
}
void Invocation::reject(std::string message) { detail::reject_reply(reply_, std::move(message)); }

void detail::reject_reply(const std::shared_ptr<Reply>& reply, std::string message) {
  answer(reply, rejection(std::move(message)));
}
void Invocation::respond(korvo::Result<nlohmann::json> result) {
  if (result)
    resolve(std::move(result).value());
  else
    reject(std::move(result).take_error());
}
void Invocation::respond(korvo::Result<RawJson> result) {
  if (result)
    resolve(std::move(result).value());
  else
    reject(std::move(result).take_error());
}
bool Invocation::answered() const {
  // An invocation without a reply counts as answered, so neither the destructor nor move
  // assignment rejects it.
  if (!reply_) return true;
  std::lock_guard lock(reply_->mu);
  return reply_->answered;
}

}  // namespace host
