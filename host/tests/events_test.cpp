/*
 * Tests the event helpers: which listeners receive an emitted event, the JSON batch handed to a
 * page, target parsing, the rules for event names and the event queue. A pending event holds a
 * name, its payload as JSON text and an optional target label, and receivers picks the listener
 * ids that should get it in one window.
 */
#include "events.h"

#include <gtest/gtest.h>

namespace {

using host::detail::EventTarget;
using host::detail::Listener;
using host::detail::PendingEvent;

TEST(Events, WhichListenersReceive) {
  std::vector<Listener> listeners = {
      {"tick", 1, {}},
      {"tick", 2, {EventTarget::Kind::Label, "second"}},
      {"tick", 3, {EventTarget::Kind::Label, "main"}},
      {"other", 4, {}},
  };
  // Per the cases, an untargeted listener gets an event sent to all or to its own window, a
  // listener aimed at a label gets one sent to all or to that label, and "other" never matches
  // "tick".
  struct Case {
    std::string window;
    std::optional<std::string> to;
    std::vector<std::uint64_t> ids;
  } cases[] = {
      {"main", std::nullopt, {1, 2, 3}},  // emit to all reaches every listener of the event
      {"main", "main", {1, 3}},           // untargeted listeners of "main", and those aimed at it
      {"main", "second", {2}},            // only the listener aimed at "second"
      {"second", "second", {1, 2}},
      {"main", "nobody", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::detail::receivers(listeners, c.window, PendingEvent{"tick", "1", c.to}), c.ids)
        << "window " << c.window << " to " << c.to.value_or("(all)");
}

TEST(Events, BatchIsJsonRowsInOrder) {
  std::string batch;
  // Each row is [name, listener ids, payload], with the name escaped and the payload text inserted
  // as JSON; close_batch ends the array, and on an empty string yields "[]".
  host::detail::append_row(batch, {"a", "{\"x\":1}", std::nullopt}, {1, 2});
  host::detail::append_row(batch, {"b\"q", "null", std::nullopt}, {3});
  host::detail::close_batch(batch);
  EXPECT_EQ(nlohmann::json::parse(batch), nlohmann::json::parse(R"([["a",[1,2],{"x":1}],["b\"q",[3],null]])"));
  std::string empty;
  host::detail::close_batch(empty);
  EXPECT_EQ(empty, "[]");
}

TEST(Events, Targets) {
  using nlohmann::json;
  // Per the cases, null means Any, a bare string is a label, each of the four label kinds needs a
  // "label" member, and the kind "App" or a number fails.
  EXPECT_EQ(host::detail::parse_target(json{{"kind", "Any"}})->kind, EventTarget::Kind::Any);
  EXPECT_EQ(host::detail::parse_target(nullptr)->kind, EventTarget::Kind::Any);
  for (const char* kind : {"AnyLabel", "Window", "Webview", "WebviewWindow"}) {
    auto t = host::detail::parse_target(json{{"kind", kind}, {"label", "main"}});
    ASSERT_TRUE(t) << kind;
    EXPECT_EQ(t->label, "main");
  }
  EXPECT_EQ(host::detail::parse_target("main")->label, "main");
  EXPECT_FALSE(host::detail::parse_target(json{{"kind", "Window"}}));
  EXPECT_FALSE(host::detail::parse_target(json{{"kind", "App"}, {"label", "x"}}));
  EXPECT_FALSE(host::detail::parse_target(7));
}

TEST(Events, Names) {
  // Per the cases, letters, digits, '-', '/', ':' and '_' are accepted, while an empty name, a
  // space, a '.' or a non-ASCII letter is refused.
  for (const char* ok : {"tick", "host://resize", "sdk-operation-complete", "CERTIFICATE_CREATED"})
    EXPECT_TRUE(host::detail::valid_event_name(ok)) << ok;
  for (const char* bad : {"", "a b", "x.y", "ü"}) EXPECT_FALSE(host::detail::valid_event_name(bad)) << bad;
}

TEST(Events, QueueKeepsOrderAndAsksForOneFlush) {
  host::detail::EventQueue q;
  // push returns true only when the queue was empty, asking the caller for one flush; take empties
  // it in order, and the next push asks again.
  EXPECT_TRUE(q.push({"a", "1", std::nullopt}));
  EXPECT_FALSE(q.push({"a", "2", std::nullopt}));
  auto items = q.take();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].payload, "1");
  EXPECT_EQ(items[1].payload, "2");
  EXPECT_TRUE(q.push({"a", "3", std::nullopt}));
}

}  // namespace
