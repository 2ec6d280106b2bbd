// Host benchmarks, run under a display (xvfb-run -a build/bench/host/bench_host):
//   BM_HostInvokeRoundTrip  page -> invoke -> C++ handler -> answer -> page, sequentially
//   BM_BareScriptMessage    the same round trip through a bare WebKit script-message
//                           handler with reply, no host code at all
//   BM_EventDelivery        events emitted from a non-UI thread into one page,
//                           all counted and checked for order by the page
// Round trips are timed inside the page (performance.now) around the loop only.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "bench_host_assets.h"
#include "host/app.h"

namespace {

// Sent to the page as k; each round-trip iteration makes this many sequential calls.
constexpr int kCallsPerIteration = 200;
constexpr int kEventsPerIteration = 20000;

// What the page (or the bare view) reported last.
struct Report {
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  bool done = false;
  double ms = 0;
  bool ok = false;

  // Only done is cleared; ms and ok keep the previous report until finish overwrites them.
  void reset() {
    std::lock_guard lock(mu);
    done = false;
  }
  // The fields are set under the lock and waiters are woken after it is released.
  void finish(double m, bool good) {
    {
      std::lock_guard lock(mu);
      done = true;
      ms = m;
      ok = good;
    }
    cv.notify_all();
  }
  // Returns false if finish was not called within the limit; the predicate also absorbs spurious
  // wakeups.
  bool wait(std::chrono::seconds limit) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return done; });
  }
} report;

// Set in setup before the benchmark thread starts, so every benchmark sees it filled.
std::optional<host::AppHandle> app;

// The host invoke handler. Returning false leaves any other command unanswered here. bench_done
// reads ms and ok from the arguments, defaulting to 0 and false when they are missing.
bool dispatch(host::Invocation& inv) {
  if (inv.command() == "bench_noop") {
    inv.resolve(nullptr);
  } else if (inv.command() == "bench_done") {
    report.finish(inv.args().value("ms", 0.0), inv.args().value("ok", false));
    inv.resolve(nullptr);
  } else if (inv.command() == "bench_ready") {
    {
      std::lock_guard lock(report.mu);
      // Wakes the benchmark thread started in setup, which waits for this flag before running
      // anything.
      report.ready = true;
    }
    report.cv.notify_all();
    inv.resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

void BM_HostInvokeRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    report.reset();
    (void)app->emit("bench-invoke", {{"k", kCallsPerIteration}});
    if (!report.wait(std::chrono::seconds(30))) return state.SkipWithError("the page did not answer");
    // The page's milliseconds converted to seconds for manual timing.
    state.SetIterationTime(report.ms / 1000.0);
  }
  // kIsRate with kInvert turns total calls over total time into time per call. For example, 200
  // calls in 10 ms gives 50 µs per call.
  state.counters["per_call"] = benchmark::Counter(double(kCallsPerIteration) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostInvokeRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- the bare WebKit round trip ----

WebKitWebView* bare_view = nullptr;

gboolean bare_reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  // Every message gets the string "null" as its reply; returning TRUE tells WebKit a reply was
  // given.
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "null");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void make_bare_view() {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  // The name "bare" must match both the signal detail below and window.webkit.messageHandlers.bare
  // in the page loop.
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bare", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::bare", G_CALLBACK(bare_reply), nullptr);
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 400, 300);
  bare_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
  // The local reference is dropped once the view has been built with it.
  g_object_unref(ucm);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(bare_view));
  webkit_web_view_load_html(bare_view, "<html><body>bare</body></html>", "about:blank");
  gtk_widget_show_all(win);
}

void bare_finished(GObject* view, GAsyncResult* result, gpointer) {
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &err);
  // On failure done is still set, with ok false, so the waiting benchmark ends instead of timing
  // out.
  if (!v) {
    std::cerr << "bare round trip failed: " << (err ? err->message : "?") << std::endl;
    if (err) g_error_free(err);
    report.finish(0, false);
    return;
  }
  report.finish(jsc_value_to_double(v), true);
  g_object_unref(v);
}

void BM_BareScriptMessage(benchmark::State& state) {
  // The body of an async JavaScript function; k arrives through the argument dictionary, and the
  // returned number is the elapsed milliseconds read in bare_finished.
  static constexpr const char* kLoop =
      "const t0 = performance.now();"
      "for (let i = 0; i < k; i++) await window.webkit.messageHandlers.bare.postMessage(JSON.stringify({ i }));"
      "return performance.now() - t0;";
  for (auto _ : state) {
    report.reset();
    // WebKit must be called on the UI thread, while the benchmarks run on the detached thread
    // started in setup.
    app->run_on_main([] {
      GVariantDict args;
      g_variant_dict_init(&args, nullptr);
      g_variant_dict_insert_value(&args, "k", g_variant_new_int32(kCallsPerIteration));
      webkit_web_view_call_async_javascript_function(bare_view, kLoop, -1, g_variant_dict_end(&args), nullptr,
                                                     nullptr, nullptr, bare_finished, nullptr);
    });
    // ok must also be checked, because bare_finished reports a failed call with finish(0, false).
    if (!report.wait(std::chrono::seconds(30)) || !report.ok) return state.SkipWithError("the bare view did not answer");
    state.SetIterationTime(report.ms / 1000.0);
  }
  state.counters["per_call"] = benchmark::Counter(double(kCallsPerIteration) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareScriptMessage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- events ----

void BM_EventDelivery(benchmark::State& state) {
  for (auto _ : state) {
    report.reset();
    (void)app->emit("bench-events", {{"n", kEventsPerIteration}});
    if (!report.wait(std::chrono::seconds(30))) return state.SkipWithError("the page did not arm");
    report.reset();
    auto t0 = std::chrono::steady_clock::now();
    // Emitted from the benchmark thread, not the UI thread, with no waiting between events.
    for (int i = 0; i < kEventsPerIteration; ++i) (void)app->emit("tick", i);
    if (!report.wait(std::chrono::seconds(60))) return state.SkipWithError("events were lost");
    if (!report.ok) return state.SkipWithError("events arrived out of order");
    // Unlike the round trips, this time is measured on the C++ side, from the first emit until the
    // page reports.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["events_per_s"] =
      benchmark::Counter(double(kEventsPerIteration) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventDelivery)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

host::Context bench_context() {
  host::Context ctx;
  ctx.identifier = "org.korvo.host-bench";
  ctx.product_name = "host-bench";
  host::WindowSettings main;
  main.width = 400;
  main.height = 300;
  ctx.windows.push_back(main);
  ctx.assets = std::make_shared<host::AssetSet>(bench_host_assets());
  return ctx;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // benchmark::Initialize has already removed the benchmark flags from argc and argv before the
  // host sees them.
  return host::Builder()
      .args(argc, argv)
      .invoke_handler(dispatch)
      .setup([](host::App& a) -> korvo::Result<void> {
        app = a.handle();
        make_bare_view();
        // Benchmarks run on a separate thread so the main loop stays free to deliver invocations
        // and events. The thread waits up to 30 s for bench_ready, then exits the app with 1 on
        // timeout or 0 when done.
        std::thread([] {
          {
            std::unique_lock lock(report.mu);
            if (!report.cv.wait_for(lock, std::chrono::seconds(30), [] { return report.ready; })) {
              std::cerr << "the benchmark page did not load" << std::endl;
              app->exit(1);
              return;
            }
          }
          benchmark::RunSpecifiedBenchmarks();
          benchmark::Shutdown();
          app->exit(0);
        }).detach();
        return {};
      })
      .run(bench_context());
}
