// Event delivery: emits from any thread are queued and handed, in order and
// batched per window, to the listeners of each page on the UI thread.
#include "core.h"

namespace host::detail {

void flush_events_cb(AppCore* core) { core->flush_events(); }

void call_in_page(WebKitWebView* view, std::string_view body, std::initializer_list<PageArgument> args,
                  const char* world) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  for (const auto& [name, value] : args) g_variant_dict_insert_value(&dict, name, value);
  // WebKit only reads the arguments and never takes the floating reference: without a
  // reference of our own, every call's arguments (a batch's text) would stay in memory for good.
  GVariant* arguments = g_variant_ref_sink(g_variant_dict_end(&dict));
  webkit_web_view_call_async_javascript_function(view, body.data(), gssize(body.size()), arguments, world, nullptr,
                                                 nullptr, nullptr, nullptr);
  g_variant_unref(arguments);
}

korvo::Result<void> AppCore::emit(std::string_view event, const nlohmann::json& payload,
                                  std::optional<std::string> to_label) {
  return queue_event(event, dump(payload), std::move(to_label));
}

korvo::Result<void> AppCore::emit(std::string_view event, RawJson payload, std::optional<std::string> to_label) {
  // The text is spliced into the delivery batch: anything but one value would
  // break the batch, or add rows of its own, for every listener.
  if (!is_json_value(payload.text()))
    return korvo::error("the payload of event `" + std::string(event) + "` is not JSON");
  return queue_event(event, std::move(payload).take(), std::move(to_label));
}

korvo::Result<void> AppCore::queue_event(std::string_view event, std::string payload,
                                         std::optional<std::string> to_label) {
  if (!valid_event_name(event))
    return korvo::error("invalid event name `" + std::string(event) +
                        "`: use letters, digits and the characters -, /, : and _");
  if (stopped_) return korvo::error(kLoopEnded);
  if (events_.push(PendingEvent{std::string(event), std::move(payload), std::move(to_label)})) {
    auto self = shared_from_this();
    post_to_main([self] { self->flush_events(); });
  }
  return {};
}

void AppCore::flush_events() {
  auto items = events_.take();
  if (items.empty()) return;
  for (auto& w : all_windows()) {
    if (!w->alive || !w->view || w->listeners.empty()) continue;
    std::string batch;
    for (const auto& e : items) {
      auto ids = receivers(w->listeners, w->label, e);
      if (!ids.empty()) append_row(batch, e, ids);
    }
    if (batch.empty()) continue;
    close_batch(batch);
    static constexpr std::string_view kDeliver =
        "if (window.__HOST_INTERNALS__) window.__HOST_INTERNALS__.__deliver(b);";
    call_in_page(w->view, kDeliver, {{"b", g_variant_new_string(batch.c_str())}});
  }
}

}  // namespace host::detail
