#pragma once
// The scriptable core of the simulated SDK service.
//
// `sim::Server` listens on 127.0.0.1, answers HTTP requests and serves the
// "/events" WebSocket on its own worker threads, and announces itself through
// the two discovery files under the home folder it is given:
//   <home>/.korvo.path.config        {"url": "<data dir>"}
//   <data dir>/server/conn.json      {"port", "token", "pid", "startedAt"}
//
// How a request is answered, first match wins:
//   0. a request whose Host is not one of `host_names` (with no port or this
//      service's own), or that carries an Origin other than `cors_origins`, is
//      refused with 403 (a page of another site, or one reaching here through a
//      name of its own, never gets to a route);
//   1. a route script set with `script()` for its method and path (tests use this
//      to force statuses, bodies, delays, dropped connections, garbage bytes);
//   2. the default handler set with `set_handler()`: the service layer plugs its
//      demo routes in here, e.g.
//          server.set_handler([&state](const sim::Request& r) { return state.route(r); });
//      The handler runs on one of the server's worker threads, may be called from
//      several threads at once, and may block briefly (say, to pace progress
//      frames it pushes with `push_text()` while an install runs);
//   3. otherwise 404 with a small JSON body.
// Every request, the "/events" upgrade included, is recorded before it is answered.
//
// All public members are thread-safe.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "korvo/result.h"

namespace sim {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;   // "GET", "POST", ...
  std::string target;   // the raw request target, exactly as received
  Headers headers;      // in the order received
  std::string body;     // raw body bytes
  std::uint64_t connection = 0;  // which TCP connection carried it, numbered from 1

  // The target up to "?", still percent-encoded ("/api/v1/ext-sdk/a%2Fb").
  std::string path() const;
  // The path split at "/" with each segment percent-decoded: {"api","v1","ext-sdk","a/b"}.
  std::vector<std::string> segments() const;
  // A query parameter, percent-decoded ("+" stays "+"); nullopt when absent.
  std::optional<std::string> query(std::string_view key) const;
  // A header value by case-insensitive name; nullopt when absent.
  std::optional<std::string> header(std::string_view name) const;
  // The body parsed as JSON; nullopt when it is not one JSON text.
  std::optional<nlohmann::json> json() const;
};

// Whether the raw `path` (such as "/api/v1/extension-sdk/a/activate") is the one
// `pattern` names; a "*" in the pattern stands for any text ("/api/v1/extension-sdk/*/activate").
bool path_matches(std::string_view pattern, std::string_view path);

struct Reply {
  int status = 200;
  Headers headers;      // sent as given; add Content-Type yourself (json() does)
  std::string body;     // raw bytes

  static Reply json(const nlohmann::json& value, int status = 200);
  static Reply text(std::string body, int status = 200,
                    std::string content_type = "text/plain; charset=utf-8");
};

using Handler = std::function<Reply(const Request&)>;

// What a scripted route does.
struct Script {
  enum class Action {
    reply,      // send `reply`
    no_answer,  // read the request and never answer (the connection stays open)
    close,      // close the connection without answering
    raw,        // write `raw` bytes as they are, then close the connection
  };
  Action action = Action::reply;
  Reply reply;
  std::string raw;
  std::chrono::milliseconds delay{0};  // waited before acting

  static Script answer(Reply r) { return Script{Action::reply, std::move(r), {}, {}}; }
  static Script silent() { return Script{Action::no_answer, {}, {}, {}}; }
  static Script hang_up() { return Script{Action::close, {}, {}, {}}; }
  static Script bytes(std::string raw) { return Script{Action::raw, {}, std::move(raw), {}}; }
};

// How the server treats upgrade requests on "/events".
struct EventsBehaviour {
  bool refuse_upgrade = false;  // answer `refuse_status` instead of switching protocols
  int refuse_status = 403;
  bool stall_handshake = false; // read the upgrade request and never answer it
};

// A frame the server received from an events client.
struct ReceivedFrame {
  enum class Kind { text, binary, ping, pong, close };
  Kind kind;
  std::string payload;       // message or control payload; for close, the reason
  std::uint16_t code = 0;    // close code (0 when the close frame carried none)
};

struct Options {
  std::filesystem::path home;       // required; the discovery files go below it
  std::filesystem::path data_dir;   // default: <home>/.korvo-data
  std::uint16_t port = 0;           // 0: an ephemeral port
  std::string token;                // empty: a random token
  int threads = 4;
  bool write_discovery_files = true;
  // Page origins admitted across origins (CORS), as the real service admits the
  // programs' own pages: a preflight from one of them is answered 204 with the
  // allowed methods and the Content-Type header, and every answer to a request
  // from one names it in Access-Control-Allow-Origin. Every request from another
  // origin gets 403; requests without an Origin (programs, not pages) pass.
  std::vector<std::string> cors_origins = {"com.brevane.korvo.stowline://localhost"};
  // The names it answers to in the Host header, with no port or its own (any case);
  // other names get 403. A test that lets it play another server by name adds it.
  std::vector<std::string> host_names = {"127.0.0.1", "localhost"};
};

class Server {
 public:
  // Binds, writes the discovery files and starts the worker threads.
  static korvo::Result<std::unique_ptr<Server>> start(Options options);
  ~Server();  // stop()
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const;
  const std::string& token() const;
  const std::filesystem::path& home() const;
  const std::filesystem::path& data_dir() const;
  std::filesystem::path conn_json_path() const;
  std::string base_url() const;    // "http://127.0.0.1:<port>/api/v1"
  std::string events_url() const;  // "ws://127.0.0.1:<port>/events?token=<encoded token>"

  // Answering.
  void set_handler(Handler handler);
  // Scripts `method` ("" for any) on `path` (the raw path, without the query; the
  // full path such as "/api/v1/sdk-install"; a "*" in it stands for any text, as in
  // `path_matches`). Replaces an earlier script there. A script for the very path
  // comes before one whose "*" matches it.
  void script(std::string method, std::string path, Script s);
  void clear_scripts();

  // Recorded requests, oldest first.
  std::vector<Request> requests() const;
  void clear_requests();

  // Events socket.
  void set_events_behaviour(EventsBehaviour b);
  std::size_t events_clients() const;  // open event connections
  // Each push goes to every open event connection, in push order per connection.
  void push_text(std::string text);
  void push_binary(std::string bytes);
  void push_ping(std::string payload);
  void push_close(std::uint16_t code, std::string reason);
  void drop_events();  // close the TCP connections without a close frame
  void reset_events();  // abort the TCP connections: the client's next write fails
  std::vector<ReceivedFrame> received_frames() const;  // from all clients, in arrival order

  // How many requests scripted with Script::silent() the client has given up on by
  // closing their connection.
  std::size_t unanswered_closed() const;

  // Blocks until `done()` holds or `timeout` passes; `done` is re-checked whenever
  // a request, frame or event connection is recorded. Returns its last value.
  bool wait_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // Stops listening, closes every connection, removes conn.json and joins the
  // workers. Idempotent; safe from any thread except a worker.
  void stop();
  // Blocks until stop() has been called (for the standalone program).
  void wait() const;

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
