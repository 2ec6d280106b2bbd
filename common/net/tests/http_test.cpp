/*
 * Tests the HTTP client against a simulated service that ServiceTest starts fresh for each test.
 * Each test scripts an answer for a method and path on sim(), runs one coroutine to its end with
 * run(), and then checks both the Result it returned and the requests the simulator recorded. The
 * tests script paths under /api/v1 but pass url() only the rest, so the simulator's base URL
 * carries that prefix. The cases cover the exact request line and headers, request-body encoding,
 * status classification, JSON, text and record decoding, percent-encoded identifiers, concurrency,
 * error messages for transport failures, and the reply-size limit.
 */
#include "korvo/net/http.h"

#include <gtest/gtest.h>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "korvo/net/percent.h"
#include "support.h"

namespace korvo::net {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::ServiceTest;
using boost::asio::awaitable;

// Adds nothing of its own; every test here gets its own simulated service and temporary home
// folder through ServiceTest's SetUp and TearDown.
class HttpClientTest : public ServiceTest {};

// GET and read the body as JSON, in one call.
awaitable<Result<nlohmann::json>> get_json(std::string url) {
  HttpClient client;
  auto response = co_await client.get(std::move(url));
  // A failed request passes its error through unchanged, while failures inside json() carry the
  // "error decoding response body: " prefix, which later tests match.
  if (!response) co_return Error{std::move(response).take_error()};
  co_return co_await response->json();
}

TEST_F(HttpClientTest, GetSendsExactTargetAndOnlyDefaultHeaders) {
  sim().script("GET", "/api/v1/installed-pkg-list", sim::Script::answer(sim::Reply::json({{"ok", true}})));
  auto value = run(get_json(url("/installed-pkg-list")));
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(*value, nlohmann::json({{"ok", true}}));

  auto requests = sim().requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/api/v1/installed-pkg-list");
  EXPECT_EQ(r.header("Accept"), "*/*");
  EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(sim().port()));
  EXPECT_FALSE(r.header("Content-Type"));
  EXPECT_FALSE(r.header("Content-Length"));
  EXPECT_FALSE(r.header("Authorization"));
  EXPECT_EQ(r.body, "");
}

// Keys are inserted out of order and include an uppercase one, so the expected text proves
// byte-order sorting: "Zed" comes first because 'Z' (0x5A) sorts before every lowercase letter,
// and "updateTvUrl" precedes "updateUrl" because 'T' sorts before 'U'.
TEST_F(HttpClientTest, JsonBodyGoesOutCompactWithKeysInByteOrder) {
  nlohmann::json body;
  body["updateUrl"] = "u";
  body["updateTvUrl"] = "t";
  body["name"] = "say \"hi\"\n";
  body["Zed"] = 1;
  auto sent = run([&]() -> awaitable<Result<unsigned>> {
    HttpClient client;
    // The fields run method, URL, JSON body and time limit; later tests pass a duration in the
    // last place.
    HttpRequest request{Method::put, url("/repo-config"), body, std::nullopt};  // named: g++ 12 mishandles braced temporaries in co_await
    auto response = co_await client.send(std::move(request));
    if (!response) co_return Error{response.error()};
    // Only transport success is asserted; the test then checks the recorded request instead of the
    // status.
    co_return response->status();
  }());
  ASSERT_TRUE(sent) << sent.error();
  auto r = sim().requests().at(0);
  EXPECT_EQ(r.method, "PUT");
  // Compact means no space after ':' or ','; the quote and newline inside name come out escaped as
  // \" and \n.
  EXPECT_EQ(r.body, R"({"Zed":1,"name":"say \"hi\"\n","updateTvUrl":"t","updateUrl":"u"})");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
}

// One status code, whether is_success() must hold for it, and the exact text status_display() must
// give.
struct StatusCase {
  int status;
  bool success;
  std::string display;
};

class StatusTest : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, StatusIsTestedAndShown) {
  const auto& c = GetParam();
  sim().script("", "/api/v1/s", sim::Script::answer(sim::Reply::json({{"v", 1}}, c.status)));
  auto seen = run([&]() -> awaitable<Result<std::pair<bool, std::string>>> {
    HttpClient client;
    auto response = co_await client.get(url("/s"));
    if (!response) co_return Error{response.error()};
    // The JSON body is never read; only how the status line is classified and shown is checked.
    co_return std::pair{response->is_success(), response->status_display()};
  }());
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ(seen->first, c.success);
  EXPECT_EQ(seen->second, c.display);
}

// The cases sit on the edges of the success range: 199 and 300 fall outside, while 200 through 299
// fall inside. Codes without a standard reason phrase, such as 199 and 299, display as "<unknown
// status code>".
INSTANTIATE_TEST_SUITE_P(Codes, StatusTest,
                         ::testing::Values(StatusCase{199, false, "199 <unknown status code>"},
                                           StatusCase{200, true, "200 OK"},
                                           StatusCase{201, true, "201 Created"},
                                           StatusCase{204, true, "204 No Content"},
                                           StatusCase{299, true, "299 <unknown status code>"},
                                           StatusCase{300, false, "300 Multiple Choices"},
                                           StatusCase{404, false, "404 Not Found"},
                                           StatusCase{500, false, "500 Internal Server Error"}));

// A 500 status does not make json() fail, because the body is decoded whatever the status; callers
// must check is_success() themselves.
TEST_F(HttpClientTest, ErrorStatusBodyIsStillReadAsJson) {
  sim().script("GET", "/api/v1/x", sim::Script::answer(sim::Reply::json({{"message", "boom"}}, 500)));
  auto value = run(get_json(url("/x")));
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(value->at("message"), "boom");
}

TEST_F(HttpClientTest, RepeatedKeysKeepTheLastAndKeysComeOutSorted) {
  // The duplicate key "b" resolves to its last value, 3, and dump() writes keys sorted, so "a"
  // comes out before "b".
  sim().script("GET", "/api/v1/x", sim::Script::answer(sim::Reply::text(R"({"b":1,"a":2,"b":3})", 200)));
  auto value = run(get_json(url("/x")));
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(value->dump(), R"({"a":2,"b":3})");
}

TEST_F(HttpClientTest, BodiesThatAreNotOneJsonTextAreDecodeFailures) {
  // The cases are whitespace only, empty, an unterminated object, trailing text after a complete
  // value, and a trailing comma; each must fail rather than yield a partial or default value.
  for (std::string body : {" ", "", "{", "{} x", "[1,]"}) {
    sim().script("GET", "/api/v1/x", sim::Script::answer(sim::Reply::text(body)));
    auto value = run(get_json(url("/x")));
    ASSERT_FALSE(value) << "body: [" << body << "]";
    // rfind from position 0 tests that the error starts with the prefix; the parser's detail after
    // it is left open.
    EXPECT_EQ(value.error().rfind("error decoding response body: ", 0), 0u) << value.error();
  }
}

TEST_F(HttpClientTest, IdentifiersStayOnePathSegmentAndOneQueryValue) {
  // The id holds characters that would split a path segment ('/'), start a query ('?'), or be
  // unsafe (space, '%'). The value holds characters that would end or split a query value ('&',
  // '=', '#', '+').
  const std::string id = "a/b?c d%";
  const std::string value = "x&y=1#z+";
  auto done = run(get_json(url("/ext-sdk/" + encode_path_segment(id) + "/pkg?name=" +
                               encode_query_value(value) + "&other=1")));
  ASSERT_TRUE(done) << done.error();  // nothing scripted: a 404 with a JSON body
  auto r = sim().requests().at(0);
  // Every reserved character is percent-encoded, e.g. '/' as %2F and '%' as %25, so the id stays
  // one segment and the value stays one parameter next to other=1.
  EXPECT_EQ(r.target, "/api/v1/ext-sdk/a%2Fb%3Fc%20d%25/pkg?name=x%26y%3D1%23z%2B&other=1");
  // The simulator decodes the target back, and the id returns whole as the third segment after the
  // prefix, so no '/' leaked into the path.
  EXPECT_EQ(r.segments(), (std::vector<std::string>{"api", "v1", "ext-sdk", id, "pkg"}));
  EXPECT_EQ(r.query("name"), value);
  EXPECT_EQ(r.query("other"), "1");
}

TEST_F(HttpClientTest, TwoCallsAtOnceUseTwoConnections) {
  using namespace boost::asio::experimental::awaitable_operators;
  // Each answer is delayed 300ms, so two calls in sequence would take at least 600ms; the 550ms
  // bound below holds only if they overlap.
  sim().script("GET", "/api/v1/slow", [] {
    auto s = sim::Script::answer(sim::Reply::json({{"ok", true}}));
    s.delay = 300ms;
    return s;
  }());
  auto started = std::chrono::steady_clock::now();
  auto [a, b] = run([&]() -> awaitable<std::tuple<Result<nlohmann::json>, Result<nlohmann::json>>> {
    // The && operator from awaitable_operators awaits both coroutines at once and yields the tuple
    // of both Results when both have finished.
    co_return co_await (get_json(url("/slow")) && get_json(url("/slow")));
  }());
  auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_LT(elapsed, 550ms);  // waited side by side, not one after the other
  auto requests = sim().requests();
  ASSERT_EQ(requests.size(), 2u);
  // Distinct connection ids show that the second call did not queue behind the first on one shared
  // connection.
  EXPECT_NE(requests[0].connection, requests[1].connection);
}

TEST_F(HttpClientTest, PortOutOfRangeFailsAndIsNeverTruncated) {
  // 70000 exceeds the 16-bit port range (largest 65535). It must be rejected as a URL error, not
  // wrapped to 70000 - 65536 = 4464.
  const std::string bad = "http://127.0.0.1:70000/api/v1/installed-pkg-list";
  auto value = run(get_json(bad));
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error(), "builder error for url (" + bad + "): invalid port number");
}

TEST_F(HttpClientTest, TransportFailuresNameKindUrlAndCause) {
  // The three scripts are: close the connection without answering, send bytes that are not an HTTP
  // reply, and never answer at all.
  sim().script("GET", "/api/v1/hangup", sim::Script::hang_up());
  sim().script("GET", "/api/v1/garbage", sim::Script::bytes("this is not HTTP\r\n\r\n"));
  sim().script("GET", "/api/v1/silent", sim::Script::silent());

  auto hangup = run(get_json(url("/hangup")));
  ASSERT_FALSE(hangup);
  // Only the prefix is fixed for the hangup and garbage cases, since the cause text after it comes
  // from the transport layer.
  EXPECT_EQ(hangup.error().rfind("error sending request for url (" + url("/hangup") + "): ", 0), 0u)
      << hangup.error();

  auto garbage = run(get_json(url("/garbage")));
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().rfind("error sending request for url (" + url("/garbage") + "): ", 0), 0u)
      << garbage.error();

  auto timed = run([&]() -> awaitable<Result<unsigned>> {
    HttpClient client;
    // The 200ms limit turns the silent server into a timeout with a fixed cause text.
    HttpRequest request{Method::get, url("/silent"), std::nullopt, 200ms};  // named: g++ 12 mishandles braced temporaries in co_await
    auto response = co_await client.send(std::move(request));
    if (!response) co_return Error{response.error()};
    co_return response->status();
  }());
  ASSERT_FALSE(timed);
  EXPECT_EQ(timed.error(), "error sending request for url (" + url("/silent") + "): operation timed out");

  // The address is built before the reset, because sim() dereferences server_ and would read a
  // null pointer afterwards.
  const std::string closed = "http://127.0.0.1:" + std::to_string(sim().port()) + "/api/v1/x";
  // Destroying the server stops it listening on that port, so the next connect is refused.
  server_.reset();
  auto refused = run(get_json(closed));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "error sending request for url (" + closed + "): Connection refused");
}

TEST_F(HttpClientTest, BodyCutShortIsADecodeFailure) {
  // The head arrives, then the connection closes halfway through the body.
  sim().script("GET", "/api/v1/half",
               sim::Script::bytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":"));
  auto value = run([&]() -> awaitable<Result<nlohmann::json>> {
    HttpClient client;
    // The 5s limit bounds the test if the short body were instead waited on.
    HttpRequest request{Method::get, url("/half"), std::nullopt, 5s};  // named: g++ 12 mishandles braced temporaries in co_await
    auto response = co_await client.send(std::move(request));
    if (!response) co_return Error{response.error()};
    co_return co_await response->json();
  }());
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().rfind("error decoding response body: ", 0), 0u) << value.error();
}

TEST_F(HttpClientTest, BodiesLargerThanEightMebibytesAreReadWhole) {
  // Nine MiB of 'x' between quotes makes one JSON string of 9,437,184 characters, above 8 MiB but
  // under the 16 MiB limit tested next, so it must arrive in full.
  std::string big = "\"" + std::string(9 * 1024 * 1024, 'x') + "\"";
  sim().script("GET", "/api/v1/big", sim::Script::answer(sim::Reply::text(big, 200, "application/json")));
  auto value = run(get_json(url("/big")));
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(value->get<std::string>().size(), 9u * 1024 * 1024);
}

TEST_F(HttpClientTest, BodiesOverTheLimitAreRefusedWhileTheyAreRead) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  const std::size_t limit = kMaxReplyBytes;
  // Builds a chunked answer in 1 MiB chunks (hex 100000 = 1,048,576) until at least total bytes
  // are out, then the zero-length last chunk; for 17 << 20 that is 17 chunks.
  auto chunked = [&](std::size_t total) {
    std::string raw = head + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string piece(1 << 20, ' ');
    for (std::size_t sent = 0; sent < total; sent += piece.size()) raw += "100000\r\n" + piece + "\r\n";
    return raw + "0\r\n\r\n";
  };
  struct Case {
    std::string name;
    std::string raw;     // the whole answer; the connection closes after it
    std::optional<std::size_t> length;  // of the body read whole; none: refused
  };
  // The edges: the limit plus one byte is refused, exactly the limit is accepted whether declared
  // or chunked, and 17 MiB with no declared length is refused while it streams. The 1 GB cases
  // declare 1,073,741,824 bytes, written in hex as 40000000 for the chunk size.
  const std::vector<Case> cases = {
      // Refused from the head alone: only a few body bytes ever come.
      {"declares 1 GB", head + "Content-Length: 1073741824\r\n\r\n[1,", std::nullopt},
      {"declares the limit and one", head + "Content-Length: " + std::to_string(limit + 1) + "\r\n\r\n[", std::nullopt},
      {"a chunk of 1 GB", head + "Transfer-Encoding: chunked\r\n\r\n40000000\r\n[1,", std::nullopt},
      {"17 chunks of 1 MiB", chunked(17 << 20), std::nullopt},
      {"17 MiB to the end of the connection", head + "\r\n" + std::string(17 << 20, ' '), std::nullopt},
      {"16 chunks of 1 MiB", chunked(16 << 20), limit},
      {"the limit, declared", head + "Content-Length: " + std::to_string(limit) + "\r\n\r\n" + std::string(limit, ' '),
       limit},
  };
  // A small answer checked after every case, to show a refused reply leaves later requests
  // working.
  sim().script("GET", "/api/v1/next", sim::Script::answer(sim::Reply::json({{"ok", true}})));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim().script("GET", "/api/v1/big", sim::Script::bytes(c.raw));
    // Two requests to /big on one client read the body once with bytes() and once with json(), so
    // the same refusal is seen through both readers.
    auto got = run([&]() -> awaitable<std::pair<Result<std::string>, Result<nlohmann::json>>> {
      HttpClient client;
      auto bytes = co_await client.get(url("/big"));
      if (!bytes) co_return std::pair{Result<std::string>(Error{bytes.error()}), Result<nlohmann::json>(nullptr)};
      // Even when the head alone settles the refusal, get() succeeds and the error comes from the
      // body reader.
      auto body = co_await bytes->bytes();
      auto json = co_await client.get(url("/big"));
      if (!json) co_return std::pair{std::move(body), Result<nlohmann::json>(Error{json.error()})};
      co_return std::pair{std::move(body), co_await json->json()};
    }());
    if (!c.length) {
      ASSERT_FALSE(got.first);
      // The cause is the same, but the prefix names the reader: bytes() reports a body error,
      // json() a decoding error.
      EXPECT_EQ(got.first.error(), "request or response body error: reply body larger than 16 MiB");
      ASSERT_FALSE(got.second);
      EXPECT_EQ(got.second.error(), "error decoding response body: reply body larger than 16 MiB");
    } else {
      ASSERT_TRUE(got.first) << got.first.error();
      // Exactly kMaxReplyBytes is allowed, so the limit is inclusive.
      EXPECT_EQ(got.first->size(), *c.length);
    }
    // The next request is answered as ever.
    auto next = run(get_json(url("/next")));
    ASSERT_TRUE(next) << next.error();
  }
  // A HEAD answer declares a length it never sends: nothing to refuse.
  sim().script("HEAD", "/api/v1/head", sim::Script::bytes(head + "Content-Length: 1073741824\r\n\r\n"));
  auto headed = run([&]() -> awaitable<Result<std::string>> {
    HttpClient client;
    HttpRequest request{Method::head, url("/head"), std::nullopt, std::nullopt};
    auto response = co_await client.send(std::move(request));
    if (!response) co_return Error{response.error()};
    co_return co_await response->bytes();
  }());
  ASSERT_TRUE(headed) << headed.error();
  // The body is empty: for HEAD, the declared 1 GB length is neither awaited nor refused.
  EXPECT_EQ(*headed, "");
}

TEST_F(HttpClientTest, TextIsDecodedByItsCharset) {
  struct Case {
    std::string content_type, body, expected;
  };
  // The cases are: no charset passes UTF-8 through; an invalid 0xFF becomes U+FFFD (EF BF BD);
  // ISO-8859-1 0xE9 becomes é; a quoted windows-1252 name maps 0x80 to the euro sign; utf-16le is
  // accepted with no space after ';'; and a UTF-8 sequence cut short at the end becomes one
  // U+FFFD.
  const std::vector<Case> cases = {
      {"text/plain", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"text/plain; charset=utf-8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"text/plain; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"text/plain; charset=\"windows-1252\"", "\x80", "\xE2\x82\xAC"},
      {"text/plain;charset=utf-16le", std::string("h\0i\0", 4), "hi"},
      {"text/plain; charset=utf-8", "\xE2\x82", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // Status 400 shows that text() decodes whatever the status.
    sim().script("GET", "/api/v1/t", sim::Script::answer(sim::Reply::text(c.body, 400, c.content_type)));
    auto text = run([&]() -> awaitable<Result<std::string>> {
      HttpClient client;
      auto response = co_await client.get(url("/t"));
      if (!response) co_return Error{response.error()};
      co_return co_await response->text();
    }());
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, c.expected) << c.content_type;
  }
}

// The record codec reads this type through json_record(), which maps the JSON keys "name" and
// "port" to the members.
struct Pkg {
  std::string name;
  std::uint16_t port = 0;
  static constexpr auto json_record() {
    return korvo::json::record("Pkg", korvo::json::field("name", &Pkg::name), korvo::json::field("port", &Pkg::port));
  }
};

TEST_F(HttpClientTest, TypedRepliesGoThroughTheRecordCodec) {
  auto read = [&](std::string body) {
    sim().script("GET", "/api/v1/r", sim::Script::answer(sim::Reply::text(body, 200, "application/json")));
    return run([&]() -> awaitable<Result<std::vector<Pkg>>> {
      HttpClient client;
      auto response = co_await client.get(url("/r"));
      if (!response) co_return Error{response.error()};
      co_return co_await response->record<std::vector<Pkg>>();
    }());
  };
  // Key order within an object does not matter, since the second element lists port before name.
  auto ok = read(R"([{"name":"a","port":1},{"port":2,"name":"b"}])");
  ASSERT_TRUE(ok) << ok.error();
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[1].name, "b");

  // 70000 does not fit the uint16_t port, so the codec refuses that element and the whole vector
  // read fails.
  auto bad = read(R"([{"name":"a","port":70000}])");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("error decoding response body: ", 0), 0u) << bad.error();
}

}  // namespace
}  // namespace korvo::net
