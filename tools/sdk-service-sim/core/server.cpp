/*
 * Runs a loopback HTTP and WebSocket service for tests on one io_context served by one or more
 * worker threads. accept_loop spawns an http_session coroutine per connection; each request is
 * logged, screened by refusal and the CORS preflight, then answered by a matching script, the
 * installed handler or a 404, or passed to answer_events for an "/events" upgrade. Accepted event
 * sessions join a shared set: event_reader records incoming frames, while push posts outgoing
 * items to each session's strand, where event_writer drains them in order. One mutex guards the
 * shared records, and its condition variable wakes wait and wait_until.
 */
#include "core/server.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "korvo/net/percent.h"
#include "korvo/url/url.h"

namespace sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

// Completion token that hands back errors in a tuple instead of throwing, so each awaited
// operation below checks its own error code.
constexpr auto nothrow = asio::as_tuple(use_awaitable);

std::string random_token() {
  static constexpr char hex[] = "0123456789abcdef";
  std::random_device rd;
  std::string token;
  for (int i = 0; i < 32; ++i) token += hex[rd() % 16];
  return token;
}

std::string utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

korvo::Result<void> write_file(const std::filesystem::path& path, const std::string& content) {
  std::error_code ec;
  // A failure to create the folders is not reported here; it shows up as the write failing.
  // Closing flushes before the state check, so a failed flush is reported too.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) return korvo::error("cannot write " + path.string());
  return {};
}

// Answers that carry no body by definition.
bool bodiless(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// The answer to a CORS preflight: admitted for an allowed origin, refused otherwise.
Reply preflight(const std::optional<std::string>& allowed_origin) {
  if (!allowed_origin) return Reply::json({{"error", "origin not allowed"}}, 403);
  Reply r;
  r.status = 204;
  // Max-Age lets a browser reuse this preflight answer for 600 seconds; Vary: Origin stops caches
  // from serving it to another origin.
  r.headers = {{"Access-Control-Allow-Origin", *allowed_origin},
               {"Access-Control-Allow-Methods", "GET, POST, PUT, DELETE"},
               {"Access-Control-Allow-Headers", "Content-Type"},
               {"Access-Control-Max-Age", "600"},
               {"Vary", "Origin"}};
  return r;
}

// Whether `host` (a Host header) is one of `names`, with no port or with `port`.
bool own_host(std::string_view host, std::uint16_t port, const std::vector<std::string>& names) {
  std::string_view name = host;
  // rfind splits at the last colon only, so "localhost:8080" passes only when 8080 is this
  // server's port, while a bare "localhost" passes whatever the port.
  if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
    if (host.substr(colon + 1) != std::to_string(port)) return false;
    name = host.substr(0, colon);
  }
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return beast::iequals(name, n); });
}

// The answer to a request that must not reach a route: one addressed to another
// name (a page's DNS rebinding) or sent by a page of a foreign origin. Requests
// that carry no Origin come from programs, not pages, and pass.
std::optional<Reply> refusal(const Request& r, std::uint16_t port, const Options& options) {
  auto host = r.header("Host");
  if (!host || !own_host(*host, port, options.host_names)) return Reply::json({{"error", "host not allowed"}}, 403);
  auto origin = r.header("Origin");
  const auto& admitted = options.cors_origins;
  // The Origin must equal a listed entry byte for byte, with no case folding.
  if (origin && std::find(admitted.begin(), admitted.end(), *origin) == admitted.end())
    return Reply::json({{"error", "origin not allowed"}}, 403);
  return std::nullopt;
}

}  // namespace

// ---- Request / Reply ------------------------------------------------------

std::string Request::path() const { return target.substr(0, target.find('?')); }

std::vector<std::string> Request::segments() const {
  std::vector<std::string> out;
  std::string p = path();
  std::size_t start = 0;
  // Empty pieces from a leading, doubled or trailing slash are skipped, e.g. "/a//b/" gives
  // {"a","b"}; start <= size lets the last piece in when no slash follows it.
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    if (end > start) out.push_back(korvo::url::percent_decode(p.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

std::optional<std::string> Request::query(std::string_view key) const {
  std::size_t q = target.find('?');
  if (q == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(target).substr(q + 1);
  // Pairs are split at "&" and the first whose decoded name equals key wins; a name with no "="
  // yields an empty string, e.g. "?x&y=1" gives "" for x.
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    std::size_t eq = pair.find('=');
    if (korvo::url::percent_decode(pair.substr(0, eq)) == key)
      return eq == std::string_view::npos ? std::string() : korvo::url::percent_decode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (beast::iequals(k, name)) return v;
  return std::nullopt;
}

std::optional<nlohmann::json> Request::json() const {
  auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

Reply Reply::json(const nlohmann::json& value, int status) {
  return Reply{status, {{"Content-Type", "application/json"}}, value.dump()};
}

Reply Reply::text(std::string body, int status, std::string content_type) {
  return Reply{status, {{"Content-Type", std::move(content_type)}}, std::move(body)};
}

// ---- the server -------------------------------------------------------------

namespace {

// One item of a session's write queue: a data message, a control frame, or a teardown of the
// socket; code is used only by close.
struct Outgoing {
  enum class Kind { text, binary, ping, close, drop, reset } kind;
  std::string payload;
  std::uint16_t code = 0;
};

// One accepted "/events" connection. Everything but `queue`'s hand-over runs on
// the stream's strand.
struct EventSession {
  explicit EventSession(beast::tcp_stream stream) : ws(std::move(stream)) {}
  websocket::stream<beast::tcp_stream> ws;
  std::deque<Outgoing> queue;
  // True while an event_writer coroutine drains queue, so at most one writer runs per session.
  bool writing = false;
};

}  // namespace

struct Server::Impl {
  // Declared first so that it is destroyed last: the coroutine frames it still
  // owns at shutdown hold sockets bound to it.
  asio::io_context ioc;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  tcp::acceptor acceptor{ioc};
  std::vector<std::thread> threads;

  Options options;
  std::uint16_t port = 0;

  // mu guards the fields from handler down to unanswered_closed except connections, which is
  // atomic; changed is signalled when a request, frame, session, unanswered close or stop is
  // recorded.
  mutable std::mutex mu;
  mutable std::condition_variable changed;
  Handler handler;
  std::map<std::pair<std::string, std::string>, Script> scripts;
  std::vector<Request> log;
  EventsBehaviour events_behaviour;
  std::set<std::shared_ptr<EventSession>> sessions;
  std::vector<ReceivedFrame> frames;
  bool stopped = false;
  std::atomic<std::uint64_t> connections{0};
  std::size_t unanswered_closed = 0;  // no_answer connections the client has closed

  void notify() { changed.notify_all(); }

  awaitable<void> accept_loop();
  awaitable<void> http_session(tcp::socket socket);
  awaitable<void> answer_events(beast::tcp_stream& stream, http::request<http::string_body> req);
  awaitable<void> event_reader(std::shared_ptr<EventSession> s);
  awaitable<void> event_writer(std::shared_ptr<EventSession> s);
  void push(Outgoing out);

  // The timer expires at the latest representable time, so only cancellation or the io_context
  // stopping ends the wait.
  awaitable<void> wait_forever() {
    asio::steady_timer t(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    co_await t.async_wait(nothrow);
  }
};

// Each accepted socket gets a strand of its own, so one connection's coroutine never runs on two
// threads at once. An aborted accept or a closed acceptor ends the loop; other accept errors are
// skipped.
awaitable<void> Server::Impl::accept_loop() {
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::make_strand(ioc), nothrow);
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (ec) continue;
    auto ex = socket.get_executor();
    asio::co_spawn(ex, http_session(std::move(socket)), asio::detached);
  }
}

awaitable<void> Server::Impl::http_session(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  const std::uint64_t connection = ++connections;
  for (;;) {
    http::request_parser<http::string_body> parser;
    // No body limit, so bodies of any size are read. A read error, including the client closing
    // between requests, ends the session.
    parser.body_limit(boost::none);
    auto [rec, rn] = co_await http::async_read(stream, buffer, parser, nothrow);
    if (rec) co_return;
    http::request<http::string_body> req = parser.release();

    Request record{std::string(req.method_string()), std::string(req.target()), {}, req.body(), connection};
    for (const auto& field : req) record.headers.emplace_back(field.name_string(), field.value());

    std::optional<Script> script;
    Handler h;
    {
      std::lock_guard lock(mu);
      log.push_back(record);
      const std::string path = record.path();
      for (const auto& method : {record.method, std::string()}) {
        auto it = scripts.find({method, path});
        if (it == scripts.end()) {
          it = std::find_if(scripts.begin(), scripts.end(), [&](const auto& entry) {
            return entry.first.first == method && path_matches(entry.first.second, path);
          });
        }
        if (it != scripts.end()) {
          script = it->second;
          break;
        }
      }
      // The handler is copied under the lock and called outside it, so a set_handler during a call
      // does not change that call and a slow handler does not hold mu.
      h = handler;
    }
    notify();

    // Past this, an Origin is one of the admitted ones.
    std::optional<std::string> cors_origin = record.header("Origin");
    // A refusal overrides any script, and clearing cors_origin keeps Access-Control-Allow-Origin
    // off the 403.
    if (auto refused = refusal(record, port, options)) {
      script = Script::answer(std::move(*refused));
      cors_origin.reset();
    } else if (record.method == "OPTIONS" && record.header("Access-Control-Request-Method")) {
      // A preflight with no Origin gets preflight's 403, since cors_origin is then empty.
      script = Script::answer(preflight(cors_origin));
    }

    // The upgrade is taken only when no script, refusal or preflight chose an answer;
    // answer_events moves the stream into the session, so this HTTP loop ends.
    if (!script && record.path() == "/events" && websocket::is_upgrade(req)) {
      co_await answer_events(stream, std::move(req));
      co_return;
    }

    Script s;
    if (script) {
      s = *script;
    } else if (h) {
      s = Script::answer(h(record));
    } else {
      s = Script::answer(Reply::json({{"error", "no route for " + record.path()}}, 404));
    }

    // The delay comes before every action, no_answer and close included.
    if (s.delay.count() > 0) {
      asio::steady_timer t(stream.get_executor(), s.delay);
      co_await t.async_wait(nothrow);
    }
    switch (s.action) {
      case Script::Action::no_answer: {
        // Wait for the client to give up: it closes the connection.
        char byte;
        // Reads and discards one byte at a time until the read fails, which is how the client's
        // close shows.
        for (;;) {
          auto [ec, n] = co_await stream.socket().async_read_some(asio::buffer(&byte, 1), nothrow);
          if (ec) break;
        }
        {
          std::lock_guard lock(mu);
          ++unanswered_closed;
        }
        notify();
        co_return;
      }
      case Script::Action::close:
        stream.socket().shutdown(tcp::socket::shutdown_both, rec);
        co_return;
      case Script::Action::raw:
        co_await asio::async_write(stream, asio::buffer(s.raw), nothrow);
        stream.socket().shutdown(tcp::socket::shutdown_both, rec);
        co_return;
      case Script::Action::reply:
        break;
    }

    http::response<http::string_body> res;
    // HTTP/1.1; headers are inserted as given, so a reply may carry a header twice.
    res.version(11);
    res.result(static_cast<unsigned>(s.reply.status));
    for (const auto& [k, v] : s.reply.headers) res.insert(k, v);
    // Allow-Origin is added only for an admitted Origin and only when the reply did not set one
    // itself.
    if (cors_origin && res.find(http::field::access_control_allow_origin) == res.end()) {
      res.set(http::field::access_control_allow_origin, *cors_origin);
      res.set(http::field::vary, "Origin");
    }
    // 1xx, 204 and 304 replies get no body and no Content-Length.
    if (!bodiless(s.reply.status)) {
      res.body() = std::move(s.reply.body);
      res.content_length(res.body().size());
    }
    res.keep_alive(req.keep_alive());
    auto [wec, wn] = co_await http::async_write(stream, res, nothrow);
    // The connection closes after a write error, when the client did not ask for keep-alive, or
    // after a bodiless reply; otherwise the loop reads the next request through the same buffer,
    // which may already hold pipelined bytes.
    if (wec || !req.keep_alive() || bodiless(s.reply.status)) {
      stream.socket().shutdown(tcp::socket::shutdown_both, wec);
      co_return;
    }
  }
}

awaitable<void> Server::Impl::answer_events(beast::tcp_stream& stream,
                                            http::request<http::string_body> req) {
  // Copied at upgrade time, so a later set_events_behaviour affects only later upgrades.
  EventsBehaviour b;
  {
    std::lock_guard lock(mu);
    b = events_behaviour;
  }
  if (b.stall_handshake) {
    co_await wait_forever();
    co_return;
  }
  std::string target(req.target());
  // probe is a Request built only to reuse query(); a missing token compares as nullopt against
  // the expected one and gets 401. refuse_upgrade takes precedence over the token check.
  Request probe{"GET", target, {}, {}, 0};
  int refuse = 0;
  if (b.refuse_upgrade) refuse = b.refuse_status;
  else if (probe.query("token") != options.token) refuse = 401;
  if (refuse) {
    http::response<http::string_body> res{static_cast<http::status>(refuse), 11};
    res.set(http::field::content_type, "text/plain");
    res.body() = "upgrade refused";
    res.prepare_payload();
    res.keep_alive(false);
    co_await http::async_write(stream, res, nothrow);
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    co_return;
  }

  // The session takes over the stream and is kept alive by the reader coroutine's shared_ptr and
  // by sessions.
  auto session = std::make_shared<EventSession>(std::move(stream));
  // Records each ping, pong and close frame the client sends, taking a close's code and reason
  // from ws.reason(); the raw pointer means the callback holds no ownership of the session.
  session->ws.control_callback([this, raw = session.get()](websocket::frame_type kind,
                                                           beast::string_view payload) {
    ReceivedFrame f{ReceivedFrame::Kind::pong, std::string(payload), 0};
    if (kind == websocket::frame_type::ping) f.kind = ReceivedFrame::Kind::ping;
    if (kind == websocket::frame_type::close) {
      f.kind = ReceivedFrame::Kind::close;
      f.code = static_cast<std::uint16_t>(raw->ws.reason().code);
      f.payload = std::string(raw->ws.reason().reason.data(), raw->ws.reason().reason.size());
    }
    {
      std::lock_guard lock(mu);
      frames.push_back(std::move(f));
    }
    notify();
  });
  auto [ec] = co_await session->ws.async_accept(req, nothrow);
  if (ec) co_return;
  {
    std::lock_guard lock(mu);
    // Once stop has begun, the session is not registered and the coroutine ends.
    if (stopped) co_return;
    sessions.insert(session);
  }
  notify();
  co_await event_reader(session);
}

awaitable<void> Server::Impl::event_reader(std::shared_ptr<EventSession> s) {
  for (;;) {
    beast::flat_buffer buffer;
    // A fresh buffer per message. Any read error, from a close, drop, reset or stop, ends the loop
    // and removes the session, so events_clients falls.
    auto [ec, n] = co_await s->ws.async_read(buffer, nothrow);
    if (ec) break;
    ReceivedFrame f{s->ws.got_text() ? ReceivedFrame::Kind::text : ReceivedFrame::Kind::binary,
                    beast::buffers_to_string(buffer.data()), 0};
    {
      std::lock_guard lock(mu);
      frames.push_back(std::move(f));
    }
    notify();
  }
  {
    std::lock_guard lock(mu);
    sessions.erase(s);
  }
  notify();
}

// Runs on the session's strand and awaits each item before taking the next, keeping push order per
// connection. Errors are ignored and draining goes on, so items after a drop or reset simply fail.
awaitable<void> Server::Impl::event_writer(std::shared_ptr<EventSession> s) {
  while (!s->queue.empty()) {
    Outgoing out = std::move(s->queue.front());
    s->queue.pop_front();
    beast::error_code ec;
    switch (out.kind) {
      case Outgoing::Kind::text:
      case Outgoing::Kind::binary:
        s->ws.text(out.kind == Outgoing::Kind::text);
        std::tie(ec, std::ignore) = co_await s->ws.async_write(asio::buffer(out.payload), nothrow);
        break;
      case Outgoing::Kind::ping: {
        websocket::ping_data data;
        // Payloads beyond the control-payload type's fixed capacity are cut to it; the close
        // reason below is cut the same way.
        data.assign(out.payload.data(), std::min(out.payload.size(), data.max_size()));
        std::tie(ec) = co_await s->ws.async_ping(data, nothrow);
        break;
      }
      case Outgoing::Kind::close: {
        websocket::close_reason reason;
        reason.code = out.code;
        reason.reason.assign(out.payload.data(), std::min(out.payload.size(), reason.reason.max_size()));
        std::tie(ec) = co_await s->ws.async_close(reason, nothrow);
        break;
      }
      case Outgoing::Kind::drop:
        beast::get_lowest_layer(s->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(s->ws).socket().close(ec);
        break;
      case Outgoing::Kind::reset:
        // A zero linger timeout makes close abort the connection with a reset instead of an
        // orderly close.
        beast::get_lowest_layer(s->ws).socket().set_option(asio::socket_base::linger(true, 0), ec);
        beast::get_lowest_layer(s->ws).socket().close(ec);
        break;
    }
    (void)ec;
  }
  // Cleared only once queue is empty; push's posted lambdas run on the same strand, so the next
  // one sees false and starts a new writer.
  s->writing = false;
}

void Server::Impl::push(Outgoing out) {
  // Under mu, posts a copy of out to each open session's strand; queue and writing are touched
  // only there, so they need no lock of their own.
  std::lock_guard lock(mu);
  for (const auto& s : sessions) {
    asio::post(s->ws.get_executor(), [this, s, out] {
      s->queue.push_back(out);
      if (!s->writing) {
        s->writing = true;
        asio::co_spawn(s->ws.get_executor(), event_writer(s), asio::detached);
      }
    });
  }
}

// ---- Server -----------------------------------------------------------------

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

korvo::Result<std::unique_ptr<Server>> Server::start(Options options) {
  if (options.home.empty()) return korvo::error("the simulated service needs a home folder");
  if (options.data_dir.empty()) options.data_dir = options.home / ".korvo-data";
  if (options.token.empty()) options.token = random_token();
  auto impl = std::make_unique<Impl>();
  Impl& s = *impl;
  s.options = options;

  beast::error_code ec;
  // Binds to loopback only; port 0 picks an ephemeral port, read back once listening.
  // reuse_address lets a fixed port be bound again while an earlier socket on it lingers in
  // TIME_WAIT.
  tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), options.port);
  s.acceptor.open(ep.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(ep, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return korvo::error("cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " + ec.message());
  s.port = s.acceptor.local_endpoint().port();

  if (options.write_discovery_files) {
    // The discovery files are written after listen, so a client reading conn.json can connect;
    // connections wait in the backlog until the accept loop runs.
    nlohmann::json path_config = {{"url", options.data_dir.string()}};
    nlohmann::json conn = {{"port", s.port},
                           {"token", options.token},
                           {"pid", static_cast<std::uint32_t>(::getpid())},
                           {"startedAt", utc_now()}};
    auto a = write_file(options.home / ".korvo.path.config", path_config.dump(2) + "\n");
    if (!a) return korvo::error(a.error());
    auto b = write_file(options.data_dir / "server" / "conn.json", conn.dump(2) + "\n");
    if (!b) return korvo::error(b.error());
  }

  // The work guard comes before the threads so run() does not return at once; the threads capture
  // s by reference, which stays valid because the Impl moves into the Server by pointer.
  s.work.emplace(s.ioc.get_executor());
  asio::co_spawn(s.acceptor.get_executor(), s.accept_loop(), asio::detached);
  for (int i = 0; i < std::max(1, options.threads); ++i) s.threads.emplace_back([&s] { s.ioc.run(); });
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

void Server::stop() {
  Impl& s = *impl_;
  {
    std::lock_guard lock(s.mu);
    // Setting stopped under the lock makes a second call return at once, and notify wakes wait().
    if (s.stopped) return;
    s.stopped = true;
  }
  s.notify();
  s.work.reset();
  // After the io_context stops and the workers are joined no coroutine runs, so sessions can be
  // cleared and the acceptor closed without racing a handler.
  s.ioc.stop();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
  {
    std::lock_guard lock(s.mu);
    s.sessions.clear();
  }
  beast::error_code ec;
  s.acceptor.close(ec);
  if (s.options.write_discovery_files) {
    std::error_code fec;
    // conn.json is removed only when start wrote it; the path config under home stays.
    std::filesystem::remove(conn_json_path(), fec);
  }
}

void Server::wait() const {
  std::unique_lock lock(impl_->mu);
  impl_->changed.wait(lock, [&] { return impl_->stopped; });
}

std::uint16_t Server::port() const { return impl_->port; }
const std::string& Server::token() const { return impl_->options.token; }
const std::filesystem::path& Server::home() const { return impl_->options.home; }
const std::filesystem::path& Server::data_dir() const { return impl_->options.data_dir; }
std::filesystem::path Server::conn_json_path() const { return data_dir() / "server" / "conn.json"; }

std::string Server::base_url() const { return "http://127.0.0.1:" + std::to_string(port()) + "/api/v1"; }

std::string Server::events_url() const {
  return "ws://127.0.0.1:" + std::to_string(port()) + "/events?token=" + korvo::net::encode_query_value(token());
}

void Server::set_handler(Handler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->handler = std::move(handler);
}

bool path_matches(std::string_view pattern, std::string_view path) {
  // Only the first "*" is a wildcard; a later one is compared literally in tail. The length check
  // keeps head and tail from overlapping: "/a*a" does not match "/a", whose 2 characters are fewer
  // than the 3 of "/a" plus "a".
  const auto star = pattern.find('*');
  if (star == std::string_view::npos) return path == pattern;
  const std::string_view head = pattern.substr(0, star);
  const std::string_view tail = pattern.substr(star + 1);
  return path.size() >= head.size() + tail.size() && path.starts_with(head) && path.ends_with(tail);
}

void Server::script(std::string method, std::string path, Script s) {
  std::lock_guard lock(impl_->mu);
  impl_->scripts[{std::move(method), std::move(path)}] = std::move(s);
}

void Server::clear_scripts() {
  std::lock_guard lock(impl_->mu);
  impl_->scripts.clear();
}

std::vector<Request> Server::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log;
}

void Server::clear_requests() {
  std::lock_guard lock(impl_->mu);
  impl_->log.clear();
}

void Server::set_events_behaviour(EventsBehaviour b) {
  std::lock_guard lock(impl_->mu);
  impl_->events_behaviour = b;
}

std::size_t Server::events_clients() const {
  std::lock_guard lock(impl_->mu);
  return impl_->sessions.size();
}

void Server::push_text(std::string text) { impl_->push({Outgoing::Kind::text, std::move(text)}); }
void Server::push_binary(std::string bytes) { impl_->push({Outgoing::Kind::binary, std::move(bytes)}); }
void Server::push_ping(std::string payload) { impl_->push({Outgoing::Kind::ping, std::move(payload)}); }
void Server::push_close(std::uint16_t code, std::string reason) {
  impl_->push({Outgoing::Kind::close, std::move(reason), code});
}
void Server::drop_events() { impl_->push({Outgoing::Kind::drop, {}}); }
void Server::reset_events() { impl_->push({Outgoing::Kind::reset, {}}); }

std::vector<ReceivedFrame> Server::received_frames() const {
  std::lock_guard lock(impl_->mu);
  return impl_->frames;
}

std::size_t Server::unanswered_closed() const {
  std::lock_guard lock(impl_->mu);
  return impl_->unanswered_closed;
}

// done runs without the lock so it may call other members that take mu, which is not recursive;
// the result is true once done holds and false when it still fails at the deadline.
bool Server::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(impl_->mu);
  for (;;) {
    lock.unlock();
    bool ok = done();
    lock.lock();
    if (ok) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // `done` runs unlocked, so a change may slip in between: wait in short slices.
    impl_->changed.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)));
  }
}

}  // namespace sim
