// The fifteen forwarding commands against the simulated service: what goes out on the
// wire, and that what comes back reaches the page unchanged.

#include <gtest/gtest.h>

#include "commands/service_request.h"
#include "testing/sigilbox_test.h"

namespace sigilbox {
namespace {

using nlohmann::json;
using testing::call;

// One forwarding case: the command and page arguments to call, and the exact request line and body
// bytes the simulated service must receive.
struct Wire {
  std::string name;     // test name
  std::string command;
  json args;
  std::string request;  // "METHOD target"
  std::string body;     // exact bytes; empty for GET
  // Lets gtest print a case by its name instead of dumping its fields.
  friend void PrintTo(const Wire& w, std::ostream* os) { *os << w.name; }
};

// Every body is listed with its members in ascending key order, whatever order the page arguments
// were given in, so the cases pin down key renaming, defaults for left-out keys and member order
// at once.
std::vector<Wire> wires() {
  // The five keys generate_korvo_cert cannot do without; korvo_all adds the five optional ones,
  // and korvo_escaped swaps in an author name with characters a subject must escape.
  const json korvo_min = {{"profileName", "p"}, {"authorName", "Ann"}, {"password", "pw"},
                          {"version", "3"}, {"distributorType", "public"}};
  json korvo_all = korvo_min;
  korvo_all.update({{"organization", "Org"}, {"department", "Dep"}, {"state", "St"},
                    {"city", "Ci"}, {"country", "CO"}});
  json korvo_escaped = korvo_min;
  korvo_escaped["authorName"] = "Doe, John+x=1";
  // Several cases show derived values: get_profiles ignores arguments it does not take; certPath
  // and pass go out as certificatePath and password; korvoCa absent or null goes out as false;
  // add_profile without caCertLocations sends one empty string per certLocation, here two;
  // generate_korvo_cert sends alias as profileName plus "_auth", department as organizationalUnit,
  // authorName as commonName and in the subject, and empty strings for absent fields;
  // generate_brevane_cert sends absent fields as null.
  return {
      {"get_profiles", "get_profiles", {{"extra", 1}, {"profileName", "ignored"}}, "GET /api/v1/getProfiles", ""},
      {"get_duid_list", "get_duid_list", json::object(), "GET /api/v1/getDuidList", ""},
      {"set_active_profile", "set_active_profile", {{"profileName", "p"}}, "POST /api/v1/setActiveProfile",
       R"({"profileName":"p"})"},
      {"get_selected_profile_certificate_infos", "get_selected_profile_certificate_infos", {{"profileName", "p"}},
       "POST /api/v1/getSelectedProfileCertificateInfos", R"({"profileName":"p"})"},
      {"delete_profile", "delete_profile", {{"profileName", "p"}}, "POST /api/v1/deleteCertificateProfile",
       R"({"profileName":"p"})"},
      {"delete_distributor_key1", "delete_distributor_key1", {{"profileName", "p"}},
       "POST /api/v1/deleteDistributorKey1", R"({"profileName":"p"})"},
      {"delete_distribution_key_file2", "delete_distribution_key_file2", {{"profileName", "p"}},
       "POST /api/v1/deleteDistributionKeyFile2", R"({"profileName":"p"})"},
      {"get_certificate_infos", "get_certificate_infos", {{"certPath", "/a.p12"}, {"pass", "x"}},
       "POST /api/v1/getCertificateInfos", R"({"certificatePath":"/a.p12","password":"x"})"},
      {"validate_distribution_key_file", "validate_distribution_key_file", {{"keyFilePath", "/k"}, {"password", "x"}},
       "POST /api/v1/validateDistributionKeyFile", R"({"keyFilePath":"/k","password":"x"})"},
      {"add_distribution_key_file", "add_distribution_key_file",
       {{"profileName", "p"}, {"keyFilePath", "/k"}, {"password", "x"}}, "POST /api/v1/addDistributionKeyFile",
       R"({"keyFilePath":"/k","password":"x","profileName":"p"})"},
      {"select_korvo_distributor", "select_korvo_distributor",
       {{"profileName", "p"}, {"distributorVersion", "3"}, {"distributorType", "public"}},
       "POST /api/v1/selectKorvoDistributor",
       R"({"distributorType":"public","distributorVersion":"3","profileName":"p"})"},
      {"import_certificate_without_korvoCa", "import_certificate",
       {{"profileName", "p"}, {"certLocation", "/c.p12"}, {"password", "x"}}, "POST /api/v1/importCertificate",
       R"({"certLocation":"/c.p12","korvoCa":false,"password":"x","profileName":"p"})"},
      {"import_certificate_korvoCa_null", "import_certificate",
       {{"profileName", "p"}, {"certLocation", "/c.p12"}, {"password", "x"}, {"korvoCa", nullptr}},
       "POST /api/v1/importCertificate",
       R"({"certLocation":"/c.p12","korvoCa":false,"password":"x","profileName":"p"})"},
      {"import_certificate_korvoCa_true", "import_certificate",
       {{"profileName", "p"}, {"certLocation", "/c.p12"}, {"password", "x"}, {"korvoCa", true}},
       "POST /api/v1/importCertificate",
       R"({"certLocation":"/c.p12","korvoCa":true,"password":"x","profileName":"p"})"},
      {"add_profile_default_ca", "add_profile",
       {{"profileName", "p"}, {"certLocations", {"/a", "/d"}}, {"pwdLocations", {"/a.pwd", "/d.pwd"}}},
       "POST /api/v1/addProfile",
       R"({"caCertLocations":["",""],"certLocations":["/a","/d"],"profileName":"p","pwdLocations":["/a.pwd","/d.pwd"]})"},
      {"add_profile_empty_ca", "add_profile",
       {{"profileName", "p"}, {"caCertLocations", json::array()}, {"certLocations", json::array()},
        {"pwdLocations", json::array()}},
       "POST /api/v1/addProfile", R"({"caCertLocations":[],"certLocations":[],"profileName":"p","pwdLocations":[]})"},
      {"generate_korvo_cert_minimal", "generate_korvo_cert", korvo_min, "POST /api/v1/generateKorvoCert",
       R"({"alias":"p_auth","authorPassword":"pw","city":"","commonName":"Ann","confirmAuthorPassword":"pw",)"
       R"("country":"","distributorType":"public","distributorVersion":"3","issuerName":"Korvo Developer CA",)"
       R"("organization":"","organizationalUnit":"","outputDir":"","profileName":"p","state":"","subject":"CN=Ann"})"},
      {"generate_korvo_cert_all", "generate_korvo_cert", korvo_all, "POST /api/v1/generateKorvoCert",
       R"({"alias":"p_auth","authorPassword":"pw","city":"Ci","commonName":"Ann","confirmAuthorPassword":"pw",)"
       R"("country":"CO","distributorType":"public","distributorVersion":"3","issuerName":"Korvo Developer CA",)"
       R"("organization":"Org","organizationalUnit":"Dep","outputDir":"","profileName":"p","state":"St","subject":"CN=Ann"})"},
      {"generate_korvo_cert_subject_escaped", "generate_korvo_cert", korvo_escaped, "POST /api/v1/generateKorvoCert",
       R"({"alias":"p_auth","authorPassword":"pw","city":"","commonName":"Doe, John+x=1","confirmAuthorPassword":"pw",)"
       R"("country":"","distributorType":"public","distributorVersion":"3","issuerName":"Korvo Developer CA",)"
       R"("organization":"","organizationalUnit":"","outputDir":"","profileName":"p","state":"","subject":"CN=Doe\\, John\\+x=1"})"},
      {"generate_brevane_cert_minimal", "generate_brevane_cert", {{"profileName", "p"}, {"certificateType", "author"}},
       "POST /api/v1/generateBrevaneCert",
       R"({"authorName":null,"certificateType":"author","city":null,"country":null,"department":null,)"
       R"("duidList":null,"organization":null,"password":null,"privilege":null,"profileName":"p","state":null})"},
      {"generate_brevane_cert_distributor", "generate_brevane_cert",
       {{"profileName", "p"}, {"certificateType", "distributor"}, {"password", "pw"}, {"privilege", "partner"},
        {"duidList", json::array()}},
       "POST /api/v1/generateBrevaneCert",
       R"({"authorName":null,"certificateType":"distributor","city":null,"country":null,"department":null,)"
       R"("duidList":[],"organization":null,"password":"pw","privilege":"partner","profileName":"p","state":null})"},
  };
}

class CommandWire : public testing::CommandTest, public ::testing::WithParamInterface<Wire> {};

// Every forwarding case is checked the same way: the reply passes through, exactly one request
// goes out, and it carries no credential.
TEST_P(CommandWire, RequestLineAndBodyBytes) {
  const Wire& w = GetParam();
  // Adding 7, the length of "/api/v1", leaves the path below it: "POST /api/v1/addProfile" gives
  // "/addProfile".
  answer("", w.request.substr(w.request.find("/api/v1") + 7), 200, R"({"status":"success"})");
  EXPECT_EQ(call(w.command, w.args), R"({"status":"success"})");
  auto requests = sim().requests();
  // Exactly one request, so a command makes no second call for a single page call.
  ASSERT_EQ(requests.size(), 1u);
  const sim::Request& r = requests[0];
  EXPECT_EQ(r.method + " " + r.target, w.request);
  EXPECT_EQ(r.body, w.body);
  // A JSON content type is expected only when there is a body, so GET requests carry none.
  EXPECT_EQ(r.header("Content-Type"), w.body.empty() ? std::nullopt : std::optional<std::string>("application/json"));
  // Neither a header nor the request target carries a credential.
  EXPECT_EQ(r.header("Authorization"), std::nullopt);
  EXPECT_EQ(r.target.find("token"), std::string::npos);
}

// The third argument names each instance after its case, so failures are reported by names such as
// add_profile_empty_ca instead of a parameter index.
INSTANTIATE_TEST_SUITE_P(Commands, CommandWire, ::testing::ValuesIn(wires()),
                         [](const auto& info) { return info.param.name; });

// A call the dispatcher must refuse before anything is sent, with the exact text the page gets
// back.
struct Refusal {
  std::string name, command;
  json args;
  std::string text;
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

// The refusal text names the argument that failed and why; with several keys missing, as in
// first_argument_named, it names profileName, the first key listed for the command. A command name
// that differs in case or by a trailing blank is not found at all.
std::vector<Refusal> refusals() {
  return {
      {"missing_key", "set_active_profile", json::object(),
       "error: invalid args `profileName` for command `set_active_profile`: command set_active_profile missing "
       "required key profileName"},
      {"number", "set_active_profile", {{"profileName", 5}},
       "error: invalid args `profileName` for command `set_active_profile`: invalid type: integer `5`, expected a "
       "string"},
      {"null_required", "set_active_profile", {{"profileName", nullptr}},
       "error: invalid args `profileName` for command `set_active_profile`: invalid type: null, expected a string"},
      {"first_argument_named", "select_korvo_distributor", json::object(),
       "error: invalid args `profileName` for command `select_korvo_distributor`: command select_korvo_distributor "
       "missing required key profileName"},
      {"optional_wrong_type", "import_certificate",
       {{"profileName", "p"}, {"certLocation", "c"}, {"password", "x"}, {"korvoCa", "yes"}},
       "error: invalid args `korvoCa` for command `import_certificate`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"list_missing", "add_profile", {{"profileName", "p"}, {"certLocations", json::array()}},
       "error: invalid args `pwdLocations` for command `add_profile`: command add_profile missing required key "
       "pwdLocations"},
      {"list_of_numbers", "add_profile", {{"profileName", "p"}, {"certLocations", {1}}, {"pwdLocations", json::array()}},
       "error: invalid args `certLocations` for command `add_profile`: invalid type: integer `1`, expected a string"},
      {"case_differs", "Get_profiles", json::object(), "not found"},
      {"trailing_blank", "get_profiles ", json::object(), "not found"},
  };
}

class CommandRefusal : public testing::CommandTest, public ::testing::WithParamInterface<Refusal> {};

// Whatever the reason for refusing, the simulated service must have seen no request.
TEST_P(CommandRefusal, NothingIsSent) {
  const Refusal& r = GetParam();
  EXPECT_EQ(call(r.command, r.args), r.text);
  EXPECT_TRUE(sim().requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandRefusal, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return info.param.name; });

class CommandReplies : public testing::CommandTest {};

// A bytes payload in place of page arguments fails at the first key the command reads;
// get_duid_list reads none, so the same payload does not stop it and it still answers a JSON
// object.
TEST_F(CommandReplies, BytesPayloadIsRefusedAtTheFirstPageArgument) {
  EXPECT_EQ(call("delete_profile", json::object(), std::vector<std::uint8_t>{1, 2}),
            "error: invalid args `profileName` for command `delete_profile`: command delete_profile expected a value "
            "for key profileName but the IPC call used a bytes payload");
  EXPECT_EQ(call("get_duid_list", json::object(), std::vector<std::uint8_t>{1, 2}).substr(0, 1), "{");
}

// The reply body reaches the page as received, spacing and key order included, whether the status
// is 200, 404 or 500 and whether the value is an object, array, string or null.
TEST_F(CommandReplies, JsonBodiesPassThroughWhateverTheStatus) {
  struct Case {
    int status;
    std::string body;
  };
  for (const Case& c : std::vector<Case>{{500, "{\"status\": \"error\",  \"message\":\"boom\", \"a\":1}"},
                                         {200, "[3, 1, 2]"},
                                         {200, "\"text\""},
                                         {404, "null"},
                                         {200, "{\"z\":1,\"a\":{\"y\":2,\"b\":3}}"}}) {
    answer("GET", "/getProfiles", c.status, c.body);
    // The status is streamed into the failure message so a mismatch shows which case it was.
    EXPECT_EQ(call("get_profiles"), c.body) << c.status;
  }
}

TEST_F(CommandReplies, BodiesThatAreNotJsonAreParseFailures) {
  for (const std::string& body : {std::string(""), std::string("<html>hi</html>"), std::string("{\"a\":1} x")}) {
    // An empty 204 body, an HTML page and a JSON value followed by " x" are each not one JSON
    // value, so each gives the parse-failure prefix.
    answer("POST", "/deleteCertificateProfile", body.empty() ? 204 : 200, body, "text/html");
    std::string got = call("delete_profile", {{"profileName", "p"}});
    EXPECT_TRUE(got.starts_with("error: Failed to parse response: ")) << got;
  }
}

// Each hostile reply fails with the parse prefix, and get_duid_list is answered right after it, so
// a bad reply leaves later calls working.
TEST_F(CommandReplies, HostileRepliesFailWithTheParseTextAndTheNextCallIsAnswered) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  // One MiB of spaces, the payload of each chunk below.
  const std::string mib(1 << 20, ' ');
  std::string chunks = head + "Transfer-Encoding: chunked\r\n\r\n";
  // Chunk size 100000 is hexadecimal for 1 << 20, so seventeen chunks carry 17 MiB, one MiB past
  // the 16 MiB reply limit named in too_large.
  for (int i = 0; i < 17; ++i) chunks += "100000\r\n" + mib + "\r\n";
  chunks += "0\r\n\r\n";
  // Size failures, whether declared up front or found while reading, end in the same text.
  const std::string too_large = "error: Failed to parse response: request or response body error: reply body larger "
                                "than 16 MiB";
  const std::string not_json = "error: Failed to parse response: error decoding response body: parse error at ";
  auto reply = [](std::string body) {
    return sim::Script::answer(sim::Reply{200, {{"Content-Type", "application/json"}}, std::move(body)});
  };
  struct Case {
    std::string name;
    sim::Script script;
    std::string error;
  };
  // The size cases reach the limit four ways: a Content-Length of 1 GiB, a single chunk declared
  // as 0x40000000 bytes, many small chunks, and a body with no length read until the connection
  // closes. The first two send only a few body bytes, so their size failure can only come from the
  // declared length.
  const std::vector<Case> cases = {
      {"declares 1 GB", sim::Script::bytes(head + "Content-Length: 1073741824\r\n\r\n[1,"), too_large},
      {"one chunk of 1 GB", sim::Script::bytes(head + "Transfer-Encoding: chunked\r\n\r\n40000000\r\n[1,"),
       too_large},
      {"17 MiB in chunks", sim::Script::bytes(chunks), too_large},
      {"17 MiB to the end of the connection",
       sim::Script::bytes(head + "Connection: close\r\n\r\n[" + std::string(17 << 20, ' ') + "]"), too_large},
      // The page's JSON.parse refuses a leading mark: the reply must not reach it.
      {"byte-order mark", reply("\xEF\xBB\xBF{\"profiles\":[]}"),
       not_json + "line 1, column 1: syntax error while parsing value - byte-order mark before the value; expected "
                  "'[', '{', or a literal"},
      {"a value, then NUL", reply(std::string("{\"profiles\":[]}\0{}", 18)),
       not_json + "line 1, column 16: syntax error while parsing value - unexpected character U+0000 after the "
                  "value; expected end of input"},
      {"129 levels", reply(std::string(129, '[') + std::string(129, ']')),
       not_json + "line 1, column 129: nesting deeper than 128 levels"},
  };
  // getDuidList keeps one good answer throughout, the control call made after every hostile reply.
  answer("GET", "/getDuidList", 200, R"({"duidList":[]})");
  // In the NUL case the explicit length 18 keeps the NUL and the trailing {} that a plain literal
  // would cut off, and column 16 is the NUL right after the 15-byte object; the nesting case fails
  // at column 129, the first bracket past 128 levels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script("GET", "/getProfiles", c.script);
    EXPECT_EQ(call("get_profiles"), c.error);
    EXPECT_EQ(call("get_duid_list"), R"({"duidList":[]})");
  }
  // A reply of exactly the limit is still an answer.
  const std::string largest = "\"" + std::string(korvo::net::kMaxReplyBytes - 2, 'x') + "\"";
  // Two quote bytes plus kMaxReplyBytes - 2 letters total exactly kMaxReplyBytes.
  script("GET", "/getProfiles", reply(largest));
  EXPECT_EQ(call("get_profiles"), largest);
}

TEST_F(CommandReplies, ServiceDownGivesTheCommandsPrefix) {
  // The service is stopped while its connection settings stay, so each command still builds its
  // URL and fails at sending, under that command's own prefix.
  stop_service_keep_conn_json();
  struct Case {
    std::string command;
    json args;
    std::string prefix;
  };
  for (const Case& c : std::vector<Case>{
           {"get_profiles", json::object(), "error: Failed to fetch profiles: "},
           {"get_duid_list", json::object(), "error: Failed to get DUID list: "},
           {"generate_korvo_cert",
            {{"profileName", "p"}, {"authorName", "a"}, {"password", "x"}, {"version", "1"}, {"distributorType", "t"}},
            "error: Failed to generate Korvo certificate: "},
           {"generate_brevane_cert", {{"profileName", "p"}, {"certificateType", "author"}},
            "error: Failed to generate Brevane certificate: "},
       }) {
    std::string got = call(c.command, c.args);
    // After the prefix comes the client's send-failure text, naming the loopback URL it could not
    // reach.
    EXPECT_TRUE(got.starts_with(c.prefix + "error sending request for url (http://127.0.0.1:")) << got;
  }
}

TEST_F(CommandReplies, AServiceThatNeverAnswersRunsIntoTheLimit) {
  script("GET", "/getProfiles", sim::Script::silent());
  std::chrono::steady_clock::duration took{};
  // forward is called directly to give a 300 ms limit instead of the 60 s default; a silent
  // service must then give a timed-out failure well inside 3 s.
  auto got = sim::testing::run(
      forward({korvo::net::Method::get, "/getProfiles", std::nullopt, "Failed to fetch profiles: ",
               std::chrono::milliseconds(300)}),
      &took);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().starts_with("Failed to fetch profiles: ")) << got.error();
  EXPECT_NE(got.error().find("timed out"), std::string::npos) << got.error();
  EXPECT_LT(took, std::chrono::seconds(3));
}

// A get_profiles call stuck on a silent service runs on a pool thread while get_duid_list is
// answered, so one waiting request does not hold up another.
TEST_F(CommandReplies, ACallThatHangsDoesNotHoldUpAnother) {
  script("GET", "/getProfiles", sim::Script::silent());
  answer("GET", "/getDuidList", 200, R"({"duidList":[]})");
  boost::asio::thread_pool pool(2);
  boost::asio::co_spawn(pool, []() -> host::Task<void> { (void)co_await get_profiles(); }, boost::asio::detached);
  EXPECT_EQ(call("get_duid_list"), R"({"duidList":[]})");
  // stop comes before join so the still-waiting call does not keep join waiting until its own
  // limit runs out.
  pool.stop();
  pool.join();
}

// The author name becomes one subject attribute value: comma, plus, semicolon, angle brackets,
// quote and backslash each get a backslash; # only when first; a space only when first or last; a
// NUL byte becomes \00; = stays as is; an empty name gives CN= with nothing after it.
TEST(AuthorSubject, EscapedAsOneAttributeValue) {
  struct Case {
    std::string name, subject;
  };
  for (const Case& c : std::vector<Case>{{"Ann", "CN=Ann"},
                                         {"Doe, John", "CN=Doe\\, John"},
                                         {"a+b=c", "CN=a\\+b=c"},
                                         {"x;y<z>\"q\\", "CN=x\\;y\\<z\\>\\\"q\\\\"},
                                         {"#1 ", "CN=\\#1\\ "},
                                         {" a#", "CN=\\ a#"},
                                         {"", "CN="},
                                         {std::string("a\0b", 3), "CN=a\\00b"}}) {
    EXPECT_EQ(author_subject(c.name), c.subject) << c.name;
  }
}

}  // namespace
}  // namespace sigilbox
