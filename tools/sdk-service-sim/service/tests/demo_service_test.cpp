// The demo service answered in-process: reply shapes per endpoint, and the state
// that installs, removals and profile changes leave behind.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "service/demo_service.h"

namespace {

using nlohmann::json;

// Pairs the reply status with its body already parsed, so tests index members directly; a reply
// body that is not JSON makes call throw before any expectation runs.
struct Answer {
  int status;
  json body;
};

// Collects what the service pushes on "/events".
struct Frames {
  // mu guards all, and cv is signalled on every add so that wait_for_any can wake up.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> all;

  // Used as the service's event sink, so it may run on another thread than the test, as in the
  // concurrent install test. Each frame is appended under the lock, and every waiter is woken.
  void add(const std::string& f) {
    std::lock_guard lock(mu);
    all.push_back(f);
    cv.notify_all();
  }
  void clear() {
    std::lock_guard lock(mu);
    all.clear();
  }
  // Returns a copy, so callers can loop over the frames without holding the lock while the service
  // keeps pushing new ones.
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mu);
    return all;
  }
  // The predicate form returns at once if frames are already present and ignores spurious wakeups.
  // There is no timeout, so a service that never emits anything leaves the test blocked here.
  void wait_for_any() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return !all.empty(); });
  }
  // The JSON frames, parsed; "[SVR_LOG]" lines left out.
  std::vector<json> progress() {
    std::vector<json> out;
    for (const std::string& f : snapshot()) {
      // rfind at position 0 is a prefix test: it yields 0 only when the frame starts with
      // "[SVR_LOG]". Every other frame is parsed, and a frame that is not JSON throws.
      if (f.rfind("[SVR_LOG]", 0) != 0) out.push_back(json::parse(f));
    }
    return out;
  }
};

// Each test gets its own service, so installs, deletions and profile changes made in one test are
// never seen by another.
class DemoServiceTest : public ::testing::Test {
 protected:
  // With these options the install test below expects five progress frames, 0, 25, 50, 75 and 100.
  // The concurrency test builds its own service with {30 ms, 10} so that an install is still
  // running when a second request arrives.
  DemoServiceTest() : demo_("/home/dev/.korvo-data", {std::chrono::milliseconds(1), 4}) {
    // The sink is registered before any request, so frames from the first call are captured too.
    // It captures this, which is why frames_ must be constructed before demo_ and destroyed after
    // it.
    demo_.set_event_sink([this](const std::string& f) { frames_.add(f); });
  }

  // The request carries no headers and runs in-process through handle. Every reply body is parsed
  // as JSON, error replies included; an empty body defaults to no request body.
  Answer call(const std::string& method, const std::string& target, const std::string& body = "") {
    sim::Request request{method, target, {}, body};
    const sim::Reply reply = demo_.handle(request);
    return {reply.status, json::parse(reply.body)};
  }
  // Serializes a JSON body with dump and delegates to the string overload.
  Answer call(const std::string& method, const std::string& target, const json& body) {
    return call(method, target, body.dump());
  }

  // The `result` member of a GET answer, as a value of its own.
  json result_of(const std::string& target) { return call("GET", target).body["result"]; }

  // Returns the Installed member of the first status row whose DevGroup and PlatformVersion both
  // match. With no matching row it returns JSON null, so a comparison with false fails for an
  // unknown pair instead of passing.
  json installed_flag(const std::string& group, const std::string& version) {
    for (const json& row : result_of("/api/v1/sdk-install-status")) {
      if (row["DevGroup"] == group && row["PlatformVersion"] == version) return row["Installed"];
    }
    return nullptr;
  }

  Frames frames_;  // outlives the service that feeds it
  sim::DemoService demo_;
};

// ---- every endpoint answers in the shape its callers read ------------------

enum class Kind { array, object, string, boolean };

// One table row: the request to send, the status expected, a JSON pointer to one member of the
// answer, and the JSON type that member must have.
struct EndpointCase {
  std::string method;
  std::string target;
  std::string body;
  int status;
  std::string pointer;  // a member the caller reads
  Kind kind;
};

// googletest finds this overload through argument-dependent lookup and uses it to name a failing
// parameter. Only the method and target are printed, since a body can be long.
void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.method << " " << c.target; }

// Mixes the fixture with the parameter interface, so each table row runs against a fresh service
// in its baseline state.
class Endpoints : public DemoServiceTest, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(Endpoints, AnswersStatusAndShape) {
  const EndpointCase& c = GetParam();
  const Answer a = call(c.method, c.target, c.body);
  EXPECT_EQ(a.status, c.status) << a.body.dump();
  // An empty pointer string refers to the whole document and "/0" to the first element of a
  // top-level array. For example, the tv-brevane row checks that the body itself is an array.
  const json::json_pointer ptr(c.pointer);
  // ASSERT stops the test before the lookup below. On a const json that lookup cannot insert a
  // missing member.
  ASSERT_TRUE(a.body.contains(ptr)) << a.body.dump();
  const json& v = a.body[ptr];
  // The switch has no default, so a compiler warning can flag any Kind added later without a case.
  switch (c.kind) {
    case Kind::array: EXPECT_TRUE(v.is_array()) << v.dump(); break;
    case Kind::object: EXPECT_TRUE(v.is_object()) << v.dump(); break;
    case Kind::string: EXPECT_TRUE(v.is_string()) << v.dump(); break;
    case Kind::boolean: EXPECT_TRUE(v.is_boolean()) << v.dump(); break;
  }
}

// Key store path under the demo data folder. The two getCertificateInfos rows send it with the
// right password and with a wrong one, and expect 200 and 401.
const std::string kP12 = "/home/dev/.korvo-data/certificates/demo-korvo/author.p12";

// Besides the success shapes, the table pins the error replies: a missing query gives 400, an
// unknown profile or route 404, a wrong method 405, and a malformed body 400. Error text sits
// under /message on most routes, under /result/message or /result/success on extension routes, and
// under /status on some profile routes.
INSTANTIATE_TEST_SUITE_P(
    Demo, Endpoints,
    ::testing::Values(
        EndpointCase{"GET", "/api/v1/installed-pkg-list", "", 200, "/result/0/PlatformVersions", Kind::array},
        EndpointCase{"GET", "/api/v1/installed-other-pkg-list", "", 200, "/result/0/Package", Kind::string},
        EndpointCase{"GET", "/api/v1/installed-dev-group-list", "", 200, "/result", Kind::array},
        EndpointCase{"GET", "/api/v1/installed-other-dev-group-list", "", 200, "/result", Kind::array},
        EndpointCase{"GET", "/api/v1/sdk-install-status", "", 200, "/result/0/Installed", Kind::boolean},
        EndpointCase{"GET", "/api/v1/available-platform-versions?profile=korvo", "", 200, "/0", Kind::string},
        EndpointCase{"GET", "/api/v1/available-platform-versions?profile=tv-brevane", "", 200, "", Kind::array},
        EndpointCase{"GET", "/api/v1/available-platform-versions", "", 400, "/message", Kind::string},
        EndpointCase{"GET", "/api/v1/available-platform-versions?profile=nope", "", 404, "/message", Kind::string},
        EndpointCase{"GET", "/api/v1/sdk-path", "", 200, "/result", Kind::string},
        EndpointCase{"POST", "/api/v1/sdk-install", R"({"label":"11.0 Korvo","version":"11.0"})", 404, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/sdk-install", R"({"version":9})", 400, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/sdk-install", R"({"label":"9.0 Korvo","version":"9.0"})", 200, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/sdk-uninstall", R"({"label":"TV","version":"9.0"})", 409, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/sdk-start-reset", "", 200, "/status", Kind::string},
        EndpointCase{"POST", "/api/v1/sdk-init", R"({"forceReinstall":true,"platform":"linux","proxy":null,"skipCoreApps":false})", 200, "/status", Kind::string},
        EndpointCase{"POST", "/api/v1/sdk-init", "", 400, "/message", Kind::string},
        EndpointCase{"GET", "/api/v1/available-update", "", 200, "/updateAvailable", Kind::boolean},
        EndpointCase{"POST", "/api/v1/update-tv-zip", "", 200, "/message", Kind::string},
        EndpointCase{"GET", "/api/v1/sdk-repository-infos", "", 200, "/result/1", Kind::string},
        EndpointCase{"POST", "/api/v1/sdk-repository-infos", R"({"updateUrl":5})", 400, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/download-package-lists", "", 200, "/message", Kind::string},
        EndpointCase{"GET", "/api/v1/extension-sdk", "", 200, "/result/0/activate", Kind::string},
        EndpointCase{"POST", "/api/v1/extension-sdk", R"({"name":""})", 400, "/result/success", Kind::boolean},
        EndpointCase{"PUT", "/api/v1/extension-sdk/missing", R"({"id":"missing","name":"a","repository":"b"})", 404, "/result/message", Kind::string},
        EndpointCase{"DELETE", "/api/v1/extension-sdk/missing", "", 404, "/result/success", Kind::boolean},
        EndpointCase{"PUT", "/api/v1/extension-sdk/wearable-lab/activate", "", 200, "/result/success", Kind::boolean},
        EndpointCase{"PUT", "/api/v1/extension-sdk/tv-extensions/deactivate", "", 200, "/result/message", Kind::string},
        EndpointCase{"POST", "/api/v1/extension-sdk/refresh", "", 200, "/errors/0/error", Kind::string},
        EndpointCase{"GET", "/api/v1/extension-sdk/packages", "", 200, "/result/0/installed", Kind::boolean},
        EndpointCase{"POST", "/api/v1/extension-sdk/packages/no%2Fsuch/install", "", 404, "/result/message", Kind::string},
        EndpointCase{"DELETE", "/api/v1/extension-sdk/packages/tv-media-player", "", 409, "/result/message", Kind::string},
        EndpointCase{"GET", "/api/v1/getProfiles", "", 200, "/data/profiles/0/name", Kind::string},
        EndpointCase{"GET", "/api/v1/getDuidList", "", 200, "/duidList", Kind::array},
        EndpointCase{"POST", "/api/v1/setActiveProfile", R"({"profileName":"nobody"})", 404, "/status", Kind::string},
        EndpointCase{"POST", "/api/v1/getSelectedProfileCertificateInfos", R"({"profileName":"tv-release"})", 200, "/distributorKey2CertInfo/commonName", Kind::string},
        EndpointCase{"POST", "/api/v1/deleteDistributionKeyFile2", R"({"profileName":"demo-korvo"})", 409, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/getCertificateInfos", R"({"certificatePath":")" + kP12 + R"(","password":"demo-password"})", 200, "/certInfo/organizationalUnit", Kind::string},
        EndpointCase{"POST", "/api/v1/getCertificateInfos", R"({"certificatePath":")" + kP12 + R"(","password":"wrong"})", 401, "/errorCode", Kind::string},
        EndpointCase{"POST", "/api/v1/validateDistributionKeyFile", R"({"keyFilePath":"/tmp/key.txt","password":"x"})", 400, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/selectKorvoDistributor", R"({"distributorType":"public","distributorVersion":"2.0","profileName":"p"})", 200, "/caCertificatelocation", Kind::string},
        EndpointCase{"POST", "/api/v1/importCertificate", R"({"certLocation":"/keys/mine.p12","korvoCa":false,"password":"pw","profileName":"p"})", 200, "/pwdLocation", Kind::string},
        EndpointCase{"POST", "/api/v1/generateKorvoCert", R"({"authorPassword":"a","confirmAuthorPassword":"b","commonName":"c","profileName":"p"})", 400, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/generateBrevaneCert", R"({"certificateType":"distributor","duidList":[],"password":"pw","profileName":"p"})", 200, "/certificateLocation", Kind::string},
        EndpointCase{"POST", "/api/v1/generateBrevaneCert", R"({"certificateType":"other","password":"pw","profileName":"p"})", 400, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/addProfile", R"({"caCertLocations":["",""],"certLocations":["a.p12"],"pwdLocations":[],"profileName":"p"})", 400, "/message", Kind::string},
        EndpointCase{"POST", "/api/v1/addProfile", "{not json", 400, "/message", Kind::string},
        EndpointCase{"GET", "/api/v1/addProfile", "", 405, "/message", Kind::string},
        EndpointCase{"GET", "/api/v1/no-such-thing", "", 404, "/message", Kind::string},
        EndpointCase{"GET", "/elsewhere", "", 404, "/status", Kind::string}));

// The stowline codec reads these records strictly: every key, with its exact type.
TEST_F(DemoServiceTest, ExtensionRecordsCarryEveryKeyWithItsType) {
  // type_name returns the library's type word, so "activate" must be the string "false" or "true"
  // and never a JSON boolean.
  const std::vector<std::pair<const char*, const char*>> info_keys = {
      {"id", "string"}, {"name", "string"}, {"repository", "string"}, {"repotype", "string"},
      {"activate", "string"}};
  for (const json& e : result_of("/api/v1/extension-sdk")) {
    // Each record must have exactly 10 members. Five are checked by type and is_default_extension
    // by kind, and the remaining four are only counted.
    EXPECT_EQ(e.size(), 10u) << e.dump();
    for (const auto& [key, type] : info_keys) EXPECT_EQ(e[key].type_name(), std::string(type)) << key;
    EXPECT_TRUE(e["is_default_extension"].is_boolean() || e["is_default_extension"].is_null());
  }
  const std::vector<const char*> required_texts = {"packageName", "version", "extensionServer",
                                                   "extensionName", "baseURL", "fileName"};
  // The records are taken from the refresh answer's "loaded" member. The ASSERT keeps the loop
  // below from passing vacuously on an empty list.
  const json loaded = call("POST", "/api/v1/extension-sdk/refresh").body["loaded"];
  ASSERT_FALSE(loaded.empty());
  for (const json& p : loaded) {
    // There are 14 members: six required strings, the installed flag, and seven members that may
    // be strings or null (6 + 1 + 7).
    EXPECT_EQ(p.size(), 14u) << p.dump();
    for (const char* key : required_texts) EXPECT_TRUE(p[key].is_string()) << key;
    EXPECT_TRUE(p["installed"].is_boolean());
    for (const char* key : {"description", "size", "license", "label", "depends", "attribute", "path"}) {
      EXPECT_TRUE(p[key].is_string() || p[key].is_null()) << key;
    }
  }
}

// ---- state changes ---------------------------------------------------------

TEST_F(DemoServiceTest, InstallReportsProgressThenListsTheSdkAndItsPackages) {
  // In the baseline TV 9.0 is listed but not installed. Because a missing row yields null, this
  // also checks that the row exists.
  ASSERT_EQ(installed_flag("TV", "9.0"), false);
  const Answer a = call("POST", "/api/v1/sdk-install", json{{"label", "TV"}, {"version", "9.0"}});
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body["message"], "TV SDK 9.0 installation completed");
  EXPECT_EQ(installed_flag("TV", "9.0"), true);

  bool listed = false;
  for (const json& row : result_of("/api/v1/installed-pkg-list")) {
    // PlatformVersions is compared as a whole value, so tv-core listed under any other version as
    // well would not count.
    listed |= row["Package"] == "tv-core" && row["PlatformVersions"] == json{"9.0"};
  }
  EXPECT_TRUE(listed);

  const std::vector<json> progress = frames_.progress();
  // With steps of 25, the frames carry 0, 25, 50, 75 and 100; for example, the fourth frame (i =
  // 3) must carry 75.
  ASSERT_EQ(progress.size(), 5u);  // 0 and four steps
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i]["processId"], "TV");
    EXPECT_EQ(progress[i]["payload"]["progress"], static_cast<int>(i) * 25);
    EXPECT_EQ(progress[i]["payload"]["metrics"]["totalSteps"], 100);
  }
  const std::vector<std::string> all = frames_.snapshot();
  // The raw stream, log lines included, starts with the "[SVR_LOG]" install line and ends with the
  // completion line, so the progress frames lie between them.
  EXPECT_EQ(all.front(), "[SVR_LOG] [INFO] Installing TV SDK 9.0");
  EXPECT_EQ(all.back(), "[SVR_LOG] [INFO] TV SDK 9.0 installed");

  // Uninstalling returns the status row to false, which shows the install changed only that flag.
  EXPECT_EQ(call("POST", "/api/v1/sdk-uninstall", json{{"label", "TV"}, {"version", "9.0"}}).status, 200);
  EXPECT_EQ(installed_flag("TV", "9.0"), false);
}

TEST_F(DemoServiceTest, InstallLabelChoosesTheGroupAndNoVersionMeansTheNewest) {
  // The group is the part of the label after the version, so this installs "IOT-Headed + Mobile"
  // 7.0 and leaves the TV group at 7.0 untouched.
  EXPECT_EQ(call("POST", "/api/v1/sdk-install", json{{"label", "7.0 IOT-Headed + Mobile"}, {"version", "7.0"}}).status, 200);
  EXPECT_EQ(installed_flag("IOT-Headed + Mobile", "7.0"), true);
  EXPECT_EQ(installed_flag("TV", "7.0"), false);

  // An empty object carries neither label nor version. The service then installs the group checked
  // next at 10.0, and its progress frames use processId "SDK" instead of a group name.
  EXPECT_EQ(call("POST", "/api/v1/sdk-install", json::object()).status, 200);
  EXPECT_EQ(installed_flag("Korvo", "10.0"), true);
  EXPECT_EQ(frames_.progress().back()["processId"], "SDK");
}

TEST_F(DemoServiceTest, SecondOperationOnTheSameSdkIsRefusedWhileTheFirstRuns) {
  // This test uses its own service with slower options so that the first install is still running
  // when the second one arrives. It also has its own Frames, because the fixture's sink is bound
  // to demo_.
  sim::DemoService slow("/d", {std::chrono::milliseconds(30), 10});
  Frames seen;
  slow.set_event_sink([&](const std::string& f) { seen.add(f); });
  const std::string body = json{{"label", "8.0 Korvo"}, {"version", "8.0"}}.dump();
  int first = 0;
  // first is written only by thread t and read only after join, so the two threads never touch it
  // at the same time.
  std::thread t([&] { first = slow.handle({"POST", "/api/v1/sdk-install", {}, body}).status; });
  // The first pushed frame shows the first install has begun. The same body is then sent from this
  // thread while that install is still in progress.
  seen.wait_for_any();
  const sim::Reply second = slow.handle({"POST", "/api/v1/sdk-install", {}, body});
  t.join();
  EXPECT_EQ(first, 200);
  EXPECT_EQ(second.status, 409) << second.body;
}

TEST_F(DemoServiceTest, UpdateBumpsThePackageRevisionOnce) {
  // The baseline has an update pending. Applying it moves the first package to version 9.0.3
  // (revision 3) and clears the flag.
  EXPECT_EQ(call("GET", "/api/v1/available-update").body["updateAvailable"], true);
  EXPECT_EQ(call("POST", "/api/v1/update").body["message"], "SDK updated to revision 3");
  EXPECT_EQ(call("GET", "/api/v1/available-update").body["updateAvailable"], false);
  EXPECT_EQ(call("GET", "/api/v1/installed-pkg-list").body["result"][0]["Version"], "9.0.3");

  const std::vector<json> progress = frames_.progress();
  ASSERT_FALSE(progress.empty());
  // The whole final frame is compared, so any extra member in it fails the check.
  EXPECT_EQ(progress.back(), (json{{"starter", "update"}, {"progress", 100}, {"maxProgress", 100}}));

  // Clearing the frames first means that only the second update's frames are counted, and an
  // update with nothing to do must push none.
  frames_.clear();
  EXPECT_EQ(call("POST", "/api/v1/update").body["message"], "The SDK is already up to date");
  EXPECT_TRUE(frames_.progress().empty());
}

TEST_F(DemoServiceTest, ResetRemovesSdksAndInitRestoresTheBaseline) {
  // Installing 10.0 first means the reset must also remove a non-baseline SDK. Init then restores
  // only the baseline: 9.0 installed and 10.0 not.
  call("POST", "/api/v1/sdk-install", json{{"label", "10.0 Korvo"}, {"version", "10.0"}});
  call("POST", "/api/v1/sdk-start-reset");
  EXPECT_TRUE(call("GET", "/api/v1/installed-pkg-list").body["result"].empty());
  call("POST", "/api/v1/sdk-init", json{{"forceReinstall", true}, {"platform", "linux"}});
  EXPECT_EQ(installed_flag("Korvo", "9.0"), true);
  EXPECT_EQ(installed_flag("Korvo", "10.0"), false);
}

TEST_F(DemoServiceTest, NewRepositoryIsKeptAndItsPackageListsBringAnUpdate) {
  // Applying the update first leaves none pending, so the true checked at the end can only come
  // from the new package lists.
  call("POST", "/api/v1/update");
  const json urls = {{"updateTvUrl", "/opt/repo/tv.ZIP"}, {"updateUrl", "https://mirror.test/packages/korvo_sdk/"}};
  EXPECT_EQ(call("POST", "/api/v1/sdk-repository-infos", urls).status, 200);
  // The GET answers an array with updateUrl first and updateTvUrl second.
  EXPECT_EQ(call("GET", "/api/v1/sdk-repository-infos").body["result"],
            (json{"https://mirror.test/packages/korvo_sdk/", "/opt/repo/tv.ZIP"}));
  EXPECT_EQ(call("POST", "/api/v1/update-tv-zip").body["message"],
            "TV SDK archive /opt/repo/tv.ZIP is up to date");
  call("POST", "/api/v1/download-package-lists");
  EXPECT_EQ(call("GET", "/api/v1/available-update").body["updateAvailable"], true);
}

TEST_F(DemoServiceTest, ExtensionSdkLifecycle) {
  const Answer added = call("POST", "/api/v1/extension-sdk",
                            json{{"name", "Packages"}, {"repository", "https://ext.test/repo/"}});
  // Creating an extension answers 201, not 200.
  ASSERT_EQ(added.status, 201) << added.body.dump();
  const std::string id = added.body["result"]["extension"]["id"];
  // The id is derived from the name but must differ from "packages", which the package routes use
  // under the same prefix. A repository given as an https URL gets repotype "http".
  EXPECT_NE(id, "packages");  // would clash with the package paths
  EXPECT_EQ(added.body["result"]["extension"]["repotype"], "http");

  // The list is fetched again on each call, so it reflects the current activation state.
  auto package_names = [&] {
    std::vector<std::string> names;
    for (const json& p : result_of("/api/v1/extension-sdk/packages")) {
      names.push_back(p["packageName"]);
    }
    return names;
  };
  const auto listed = package_names();
  // An added extension contributes a package named "<id>-tools".
  EXPECT_NE(std::find(listed.begin(), listed.end(), id + "-tools"), listed.end());

  // The PUT replaces name and repository. A local path as repository turns repotype into "file",
  // as the deactivate answer shows.
  EXPECT_EQ(call("PUT", "/api/v1/extension-sdk/" + id,
                 json{{"id", id}, {"name", "Renamed"}, {"repository", "/srv/local"}})
                .status, 200);
  const Answer deactivated = call("PUT", "/api/v1/extension-sdk/" + id + "/deactivate");
  EXPECT_EQ(deactivated.body["result"]["extension"]["activate"], "false");
  EXPECT_EQ(deactivated.body["result"]["extension"]["repotype"], "file");
  const auto hidden = package_names();
  // A deactivated extension's packages drop out of the package list.
  EXPECT_EQ(std::find(hidden.begin(), hidden.end(), id + "-tools"), hidden.end());

  EXPECT_EQ(call("DELETE", "/api/v1/extension-sdk/" + id).status, 200);
  for (const json& e : result_of("/api/v1/extension-sdk")) EXPECT_NE(e["id"], id);
}

TEST_F(DemoServiceTest, PackageInstallBringsItsDependenciesAndGuardsThemOnRemoval) {
  const Answer a = call("POST", "/api/v1/extension-sdk/packages/iot-headed-samples/install");
  EXPECT_EQ(a.status, 200);
  // The answer lists the requested package first and then the dependency installed with it.
  EXPECT_EQ(a.body["result"]["installed"], (json{"iot-headed-samples", "iot-board-profiles"}));
  EXPECT_EQ(frames_.progress().back()["processId"], "iot-headed-samples");

  // Removing a dependency is refused while a package that needs it is installed. Removing the
  // dependent first lets both removals succeed.
  const Answer refused = call("DELETE", "/api/v1/extension-sdk/packages/iot-board-profiles");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["result"]["message"], "Package iot-board-profiles is required by iot-headed-samples");
  EXPECT_EQ(call("DELETE", "/api/v1/extension-sdk/packages/iot-headed-samples").status, 200);
  EXPECT_EQ(call("DELETE", "/api/v1/extension-sdk/packages/iot-board-profiles").status, 200);
}

TEST_F(DemoServiceTest, PathTextThatIsNotUtf8IsAnsweredNotThrown) {
  // %FF%FE decodes to bytes that are not valid UTF-8, and the JSON library throws by default when
  // dumping such text. A string message in a 404 reply shows the service answered instead of
  // failing.
  const Answer a = call("DELETE", "/api/v1/extension-sdk/%FF%FE");
  EXPECT_EQ(a.status, 404);
  EXPECT_TRUE(a.body["result"]["message"].is_string());
}

TEST_F(DemoServiceTest, CreatedProfileIsListedWithItsCertificates) {
  // The location members of both answers feed addProfile. Each array lists the author's entry
  // first and the distributor's second.
  const Answer dist = call("POST", "/api/v1/selectKorvoDistributor",
                           json{{"distributorType", "public"}, {"distributorVersion", "2.0"}, {"profileName", "new"}});
  const Answer author = call("POST", "/api/v1/generateKorvoCert",
                             json{{"alias", "new_auth"}, {"authorPassword", "s3cret-pw"}, {"city", ""},
                                  {"commonName", "Ada"}, {"confirmAuthorPassword", "s3cret-pw"},
                                  {"country", "NL"}, {"issuerName", "Korvo Developer CA"},
                                  {"organizationalUnit", "Apps"}, {"profileName", "new"}, {"subject", "CN=Ada"}});
  // ASSERT stops the test here, because the profile built below reads its locations from the
  // author answer.
  ASSERT_EQ(author.status, 200) << author.body.dump();
  const json add = {{"caCertLocations", {author.body["caCertificatelocation"], dist.body["caCertificatelocation"]}},
                    {"certLocations", {author.body["certificateLocation"], dist.body["certificateLocation"]}},
                    {"pwdLocations", {author.body["pwdLocation"], dist.body["pwdLocation"]}},
                    {"profileName", "new"}};
  EXPECT_EQ(call("POST", "/api/v1/addProfile", add).status, 200);
  // Adding a profile under an existing name is refused with 409.
  EXPECT_EQ(call("POST", "/api/v1/addProfile", add).status, 409);

  EXPECT_EQ(call("GET", "/api/v1/getProfiles").body["data"]["profiles"].back()["name"], "new");
  const Answer infos = call("POST", "/api/v1/getSelectedProfileCertificateInfos", json{{"profileName", "new"}});
  EXPECT_EQ(infos.body["authorCertInfo"]["commonName"], "Ada");
  EXPECT_EQ(infos.body["authorCertInfo"]["organizationalUnit"], "Apps");
  EXPECT_EQ(infos.body["distributorCertInfo"]["commonName"], "Korvo public Distributor 2.0");
  // The new profile has no second distributor key, so that member is left out entirely rather than
  // sent empty.
  EXPECT_FALSE(infos.body.contains("distributorKey2CertInfo"));

  // The generated key store opens with its password only, and the password is kept nowhere.
  const json open = {{"keyFilePath", author.body["certificateLocation"]}, {"password", "s3cret-pw"}};
  EXPECT_EQ(call("POST", "/api/v1/validateDistributionKeyFile", open).body["status"], "success");
  json wrong = open;
  wrong["password"] = "guess";
  EXPECT_EQ(call("POST", "/api/v1/validateDistributionKeyFile", wrong).body["status"], "error");
  // The snapshot exposes the stored key stores, and no password_digest may contain the plain
  // password text.
  for (const auto& [path, store] : demo_.snapshot().key_stores) {
    EXPECT_EQ(store.password_digest.find("s3cret-pw"), std::string::npos);
  }
}

TEST_F(DemoServiceTest, ProfileDeletionAndKeyRemovalMoveTheRightThings) {
  // Deleting the active profile reports that it was active and names the profile that becomes
  // active in its place.
  const Answer gone = call("POST", "/api/v1/deleteCertificateProfile", json{{"profileName", "demo-korvo"}});
  EXPECT_EQ(gone.body["wasActive"], true);
  EXPECT_EQ(gone.body["newActiveProfile"], "tv-release");
  EXPECT_EQ(call("GET", "/api/v1/getProfiles").body["data"]["activeProfile"], "tv-release");

  // The second distributor key's name is read before key 1 is removed. Afterwards that key sits in
  // key 1's slot and the second slot is empty.
  const std::string key2 = call("POST", "/api/v1/getSelectedProfileCertificateInfos",
                                json{{"profileName", "tv-release"}}).body["distributorKey2CertInfo"]["commonName"];
  EXPECT_EQ(call("POST", "/api/v1/deleteDistributorKey1", json{{"profileName", "tv-release"}}).status, 200);
  const Answer after = call("POST", "/api/v1/getSelectedProfileCertificateInfos", json{{"profileName", "tv-release"}});
  EXPECT_EQ(after.body["distributorCertInfo"]["commonName"], key2);
  EXPECT_FALSE(after.body.contains("distributorKey2CertInfo"));
  // Once the profile has no second key, a further removal of key 1 is answered 409.
  EXPECT_EQ(call("POST", "/api/v1/deleteDistributorKey1", json{{"profileName", "tv-release"}}).status, 409);
}

TEST_F(DemoServiceTest, CertificateInfoCarriesWhatTheFrontEndShows) {
  const json author = call("POST", "/api/v1/getSelectedProfileCertificateInfos",
                           json{{"profileName", "demo-korvo"}}).body["authorCertInfo"];
  EXPECT_EQ(author["verifiedBy"], "Korvo Developer CA");
  EXPECT_EQ(author["department"], "Mobile");
  EXPECT_EQ(author["expiresOn"], "2031-06-30");
  // Reading a certificate by path here succeeds for a path outside the data folder with an
  // arbitrary password, and it carries the same front-end fields as a profile's certificate.
  const json read = call("POST", "/api/v1/getCertificateInfos",
                         json{{"certificatePath", "/tmp/mine.p12"}, {"password", "x"}}).body["certInfo"];
  EXPECT_EQ(read["verifiedBy"], "Korvo Developer CA");
  EXPECT_EQ(read["expiresOn"], "2031-12-31");
}

TEST_F(DemoServiceTest, NoProfileLeftReadsAsABrokenProfilesFile) {
  // Deleting both baseline profiles leaves none. getProfiles then answers with the same error it
  // gives for a malformed profiles file.
  for (const char* name : {"demo-korvo", "tv-release"})
    EXPECT_EQ(call("POST", "/api/v1/deleteCertificateProfile", json{{"profileName", name}}).status, 200);
  const Answer empty = call("GET", "/api/v1/getProfiles");
  EXPECT_EQ(empty.body["status"], "error");
  EXPECT_EQ(empty.body["message"], "Invalid profiles.xml structure");
}

TEST(DemoServiceOptions, UnconfiguredDataPathAndSlowGeneration) {
  // Starts from default DemoOptions with only the data-path flag cleared. Both the profile
  // endpoint and the DUID endpoint then answer the not-configured message.
  sim::DemoOptions unconfigured;
  unconfigured.data_path_configured = false;
  sim::DemoService off("/home/dev/.korvo-data", unconfigured);
  for (const char* target : {"/api/v1/getProfiles", "/api/v1/getDuidList"}) {
    const sim::Reply reply = off.handle(sim::Request{"GET", target, {}, ""});
    EXPECT_EQ(json::parse(reply.body)["message"], "Korvo SDK data path is not configured") << target;
  }

  sim::DemoOptions slow;
  // With generation_delay at 200 ms, handle must block at least that long before answering.
  // steady_clock is used so that wall-clock changes cannot affect the measured time.
  slow.generation_delay = std::chrono::milliseconds(200);
  sim::DemoService demo("/home/dev/.korvo-data", slow);
  const auto started = std::chrono::steady_clock::now();
  const sim::Reply reply = demo.handle(sim::Request{
      "POST", "/api/v1/generateBrevaneCert", {},
      json{{"profileName", "p"}, {"certificateType", "distributor"}, {"password", "pw"}}.dump()});
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  EXPECT_EQ(json::parse(reply.body)["status"], "success");
}

}  // namespace
