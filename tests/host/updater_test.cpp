// The updater against a local update endpoint, with real minisign signatures.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "crypto/base64.h"
#include "headless_shell.h"
#include "minisign_signer.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/process.h"
#include "platform/update_installer.h"
#include "services/update_file.h"
#include "services/update_manifest.h"
#include "services/updater_component.h"

using namespace veltrane;
using veltrane::testing::HeadlessShell;
using veltrane::testing::Signer;
using veltrane::testing::TempDir;

namespace {

// Keeps what the updater emits, in order, as one string of name, space and payload, so that a test
// can search it for a piece of JSON.
class RecordingSink final : public EventSink {
 public:
  void emit(const std::string& name, const std::string& payload) override {
    std::lock_guard lock(m);
    events.push_back(name + " " + payload);
  }
  // emit takes this lock itself, so a test must not hold it while it calls something that emits: a
  // std::mutex cannot be locked twice by one thread.
  std::mutex m;
  std::vector<std::string> events;
};

// A local update endpoint: answers /api/update with `answer` and serves /files/*.
struct UpdatePeer {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // Set `answer` and `files` before the request that needs them: the handlers read them on the
  // server's threads, without a lock.
  std::string answer;
  std::map<std::string, std::string> files;
  std::string last_query;

  UpdatePeer() {
    server.Get("/api/update", [this](const httplib::Request& req, httplib::Response& res) {
      last_query = req.target;
      res.set_content(answer, "application/json");
    });
    server.Get("/lying-length", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Length", "99999999999999999999999");
      res.set_content("short", "application/octet-stream");
    });
    server.Get("/huge-length", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Length", "629145600");  // 600 MiB announced
      res.set_content("short", "application/octet-stream");
    });
    server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      // No length is announced, so only counting the received bytes can stop this one: at 64 KiB a
      // block, a limit of 4 MiB is reached after 64 blocks. write returns false once the client
      // has gone, and that ends the response.
      res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
        static const std::string block(64 * 1024, 'x');
        return sink.write(block.data(), block.size());
      });
    });
    server.Get("/big-answer", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string((1 << 20) + 1, ' '), "application/json");
    });
    server.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // /hop/0 leads to /hop/1, that to /hop/2 and so on; the chain ends only when the client
      // gives up.
      res.set_redirect("/hop/" + std::to_string(std::stoi(req.matches[1]) + 1));
    });
    server.Get("/to-plain-http", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://203.0.113.9/files/veltrane-node.AppImage");
    });
    server.Get("/relative", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("files/small"); });
    server.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      auto it = files.find(req.matches[1]);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    // Bound before the thread starts, so the port, picked by the system, is known here and base()
    // is right from the beginning. The loop below then waits until the server runs, so that a
    // test's first request finds it and stop() has a running server to stop.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~UpdatePeer() {
    // stop makes listen_after_bind return; without it join would wait forever, and a thread
    // destroyed without join ends the process.
    server.stop();
    thread.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// Members are built in the order they stand and destroyed in reverse, and the order matters: the
// environment variables point at fresh folders before the updater exists and are restored after it
// is gone. The sink and the process come before the updater because it is built from them.
struct UpdaterTest : ::testing::Test {
  veltrane::testing::XdgHome cache{"XDG_CACHE_HOME"};  // where downloads wait
#ifdef _WIN32
  static constexpr const char* kInstallerName = "veltrane-node_0.2.0_x64-setup.exe";
#else
  // Running as an AppImage (the variable names where it is), it takes AppImages.
  veltrane::testing::XdgHome appimage{"APPIMAGE"};
  static constexpr const char* kInstallerName = "veltrane-node-0.2.0-x86_64.AppImage";
#endif
  Signer release{"release"};
  UpdatePeer peer;
  RecordingSink events;
  ThisProcess process{{"host_tests"}};
  UpdaterComponent updater{events, process};
  const std::string installer = std::string(300 * 1024, 'A') + "installer";
  // The signature goes into the answer as base64 of what the signer returns, with the installer's
  // file name signed along in it. `legacy` picks the older signature form.
  std::string signed_installer(bool legacy) const {
    return base64_encode(as_bytes(release.sign(installer, legacy, kInstallerName)));
  }

  void SetUp() override {
    // The updater fills in the three placeholders at each check; version 0.1.3 on x86-64 Linux
    // asks with platform=linux&arch=x86_64&current_version=0.1.3. The key is that of `release`, so
    // a signature by any other signer must fail.
    updater.configure(UpdaterSettings{
        true, peer.base() + "/api/update?platform={{target}}&arch={{arch}}&current_version={{current_version}}",
        base64_encode(as_bytes(release.public_key()))});
  }
  // Builds the answer in either of the two shapes the updater reads: url and signature per
  // platform under "platforms", or directly at the top level. The Windows entry is filler that an
  // updater on Linux has to pass over. `file` sets only the address, so a test can let it disagree
  // with the signed name.
  std::string offer(const std::string& signature, const std::string& version = "0.2.0", bool per_platform = true,
                    const std::string& file = kInstallerName) {
    Json a{{"version", version}, {"notes", "Faster sync"}, {"pub_date", "2026-12-01T10:00:00Z"}};
    Json target{{"url", peer.base() + "/files/" + file}, {"signature", signature}};
    if (per_platform)
      a["platforms"] = Json{{"windows-x86_64", Json{{"url", "x"}, {"signature", "y"}}}, {"linux-x86_64", target}};
    else
      a.update(target);
    return a.dump();
  }
};

}  // namespace

// `legacy` also chooses the answer's shape: the first round has the newer signature with a flat
// answer, the second the legacy signature with a per-platform one, so two rounds cover both forms
// of both.
TEST_F(UpdaterTest, AGoodUpdateIsOfferedDownloadedWithProgressAndVerified) {
  for (bool legacy : {false, true}) {
    peer.files[kInstallerName] = installer;
    peer.answer = offer(signed_installer(legacy), "v0.2.0", legacy);
    auto meta = updater.check();
    ASSERT_TRUE(meta) << meta.error();
    EXPECT_EQ(peer.last_query, "/api/update?platform=linux&arch=x86_64&current_version=0.1.3");
    EXPECT_EQ((*meta)["version"], "0.2.0");
    EXPECT_EQ((*meta)["currentVersion"], "0.1.3");
    EXPECT_EQ((*meta)["body"], "Faster sync");
    EXPECT_EQ((*meta)["date"], "2026-12-01T10:00:00Z");
    // The number by which download and install later refer to this offer; the check itself fetches
    // no file.
    const int rid = (*meta)["rid"];
    auto downloaded = updater.download(rid);
    EXPECT_TRUE(downloaded) << (downloaded ? "" : downloaded.error());
    std::lock_guard lock(events.m);
    // At least three events mean that something came between Started and Finished, so progress was
    // reported.
    ASSERT_GE(events.events.size(), 3u);
    EXPECT_NE(events.events.front().find(R"("event":"Started","data":{"contentLength":)"), std::string::npos);
    EXPECT_NE(events.events.back().find(R"("event":"Finished")"), std::string::npos);
    events.events.clear();
  }
}

TEST_F(UpdaterTest, NothingUnverifiedIsKeptOrInstalled) {
  const Signer other("other");
  struct Case {
    const char* what;
    std::string served;
    std::string signature;
    const char* error_part;
  };
  std::string tampered = installer;
  // One flipped bit turns an 'A' into '@' and leaves the length alone, so only the signature can
  // tell.
  tampered[10] ^= 1;
  // In the fourth to sixth rows the bytes are intact and the right key signed them; only what the
  // signature names speaks against them, which is why a good signature alone is not enough.
  const Case cases[] = {
      {"tampered bytes", tampered, signed_installer(false), "does not verify"},
      {"tampered bytes, legacy signature", tampered, signed_installer(true), "does not verify"},
      {"signed by another key", installer, base64_encode(as_bytes(other.sign(installer, false, kInstallerName))),
       "another key"},
      // An older signed release offered as a newer version: the signature names 0.1.2.
      {"an older release offered as 0.2.0", installer,
       base64_encode(as_bytes(release.sign(installer, false, "veltrane-node-0.1.2-x86_64.AppImage"))),
       "another release than version 0.2.0"},
      {"a pre-release offered as its release", installer,
       base64_encode(as_bytes(release.sign(installer, false, "veltrane-node-0.2.0-rc.1-x86_64.AppImage"))),
       "another release"},
      {"a trusted comment naming another version", installer,
       base64_encode(as_bytes(release.sign(installer, false, kInstallerName, "version:0.1.2"))), "another release"},
      {"no signature", installer, "", "malformed"},
      {"garbage signature", installer, "c2lnbmF0dXJl", "malformed"},
  };
  for (const auto& c : cases) {
    peer.files[kInstallerName] = c.served;
    peer.answer = offer(c.signature);
    auto meta = updater.check();
    // The offer is accepted even with a malformed signature: the check looks at the answer's form,
    // and the signature is judged at download.
    ASSERT_TRUE(meta) << c.what;
    const int rid = (*meta)["rid"];
    auto downloaded = updater.download(rid);
    ASSERT_FALSE(downloaded) << c.what;
    EXPECT_NE(downloaded.error().find(c.error_part), std::string::npos) << c.what << ": " << downloaded.error();
    auto installed = updater.install(rid);
    ASSERT_FALSE(installed) << c.what;
    EXPECT_EQ(installed.error(), "the update has not been downloaded and verified");
  }
}

TEST_F(UpdaterTest, AnswersWithoutAnUpdateOrWithFaults) {
  struct Case {
    // std::string and not const char*, because the last answer has a zero byte in the middle,
    // where a C string would end and hide the junk behind it.
    std::string answer;
    std::string error;
  };
  // The version is judged before the rest: the first row's empty "platforms" and the third row's
  // missing url would be errors for a newer version, but 0.1.3 runs here and neither version is
  // above it. The 100,000 nested brackets must come back as an ordinary error and not exhaust the
  // stack of a parser.
  const Case cases[] = {
      {R"({"version":"0.1.3","platforms":{}})", ""},  // not newer: no update
      {R"({"version":"0.1.2","url":"u","signature":"s"})", ""},
      {R"({"version":"0.1.3-rc.1"})", ""},
      {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "the platform linux-x86_64 was not found in the answer's \"platforms\" object"},
      {R"({"version":"0.2.0"})", "the update endpoint's answer has no \"url\" and \"signature\" for linux-x86_64"},
      {R"({"version":"zero"})", "the update endpoint's answer has an invalid \"version\""},
      {R"({"notes":"x"})", "the update endpoint's answer has no \"version\""},
      {"<html>oops</html>", "the update endpoint's answer is not a JSON object"},
      // Fields of the wrong type are a malformed answer, never a crash.
      {R"({"version":"0.2.0","notes":5,"url":"u","signature":"s"})",
       "the update endpoint's answer is malformed: \"notes\" is not text"},
      {R"({"version":"0.2.0","pub_date":20261201,"url":"u","signature":"s"})",
       "the update endpoint's answer is malformed: \"pub_date\" is not text"},
      {R"({"version":7})", "the update endpoint's answer has no \"version\""},
      {R"({"version":"0.2.0","platforms":[]})", "the update endpoint's answer has a malformed \"platforms\" object"},
      {R"({"version":"0.2.0","url":1,"signature":"s"})",
       "the update endpoint's answer has no \"url\" and \"signature\" for linux-x86_64"},
      {std::string(100000, '[') + std::string(100000, ']'), "the update endpoint's answer is not a JSON object"},
      {std::string(R"({"version":"0.2.0"})") + std::string(1, '\0') + "junk",
       "the update endpoint's answer is not a JSON object"},
  };
  for (const auto& c : cases) {
    peer.answer = c.answer;
    auto meta = updater.check();
    if (c.error.empty()) {
      ASSERT_TRUE(meta) << c.answer << ": " << meta.error();
      EXPECT_TRUE(meta->is_null()) << c.answer;
    } else {
      ASSERT_FALSE(meta) << c.answer;
      EXPECT_EQ(meta.error(), c.error);
    }
  }
  updater.configure(UpdaterSettings{true, "http://127.0.0.1:1/api/update", ""});
  auto unreachable = updater.check();
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().rfind("the update check failed", 0), 0u);
  // Plain http is accepted for the local peer but refused for this other host, a documentation
  // address, by rule and not because it cannot be reached.
  updater.configure(UpdaterSettings{true, "http://203.0.113.9/api/update", ""});
  EXPECT_NE(updater.check().error().find("refusing a plain-http download"), std::string::npos);
}

TEST_F(UpdaterTest, AnswersAndDownloadsHaveLimitsAndRedirectsKeepTheRule) {
  // The check's answer: at most 1 MiB.
  updater.configure(UpdaterSettings{true, peer.base() + "/big-answer", ""});
  auto big = updater.check();
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().find("is larger than 1048576 bytes"), std::string::npos) << big.error();
  // A download goes to disk and stops at its limit; nothing of it is left.
  TempDir dir;
  const auto file = dir.path() / "update.download";
  // This server never ends its body, so the call returns only if the limit of 4 MiB (4 << 20 =
  // 4,194,304 bytes) cuts it off.
  auto endless = http_download(peer.base() + "/endless", file, 4 << 20);
  ASSERT_FALSE(endless);
  EXPECT_NE(endless.error().find("is larger than 4194304 bytes"), std::string::npos) << endless.error();
  EXPECT_FALSE(std::filesystem::exists(file));
  // An announced length past the updater's limit is refused before the body.
  SetUp();  // the usual endpoint again
  peer.answer = offer(signed_installer(false));
  Json answer = Json::parse(peer.answer);
  answer["platforms"]["linux-x86_64"]["url"] = peer.base() + "/huge-length";
  peer.answer = answer.dump();
  auto huge = updater.check();
  ASSERT_TRUE(huge) << huge.error();
  const int huge_rid = (*huge)["rid"];
  auto refused = updater.download(huge_rid);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("is larger than"), std::string::npos) << refused.error();
  // Redirects: followed when they keep the rule, a few at most.
  peer.files["small"] = "small file";
  EXPECT_EQ(*http_get(peer.base() + "/relative"), "small file");
  auto plain = http_get(peer.base() + "/to-plain-http");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "refusing a plain-http download from 203.0.113.9");
  auto loop = http_get(peer.base() + "/hop/0");
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.error().find("too many redirects"), std::string::npos) << loop.error();
}

TEST(UpdateSignatures, TheTrustedCommentMustNameTheOfferedVersion) {
  struct Case {
    const char* comment;
    const char* version;
    bool named;
  };
  const Case cases[] = {
      {"timestamp:1797413717\tfile:veltrane-node-0.2.0-x86_64.AppImage\thashed", "0.2.0", true},
      {"timestamp:1797413717\tfile:veltrane-node-beta_0.2.0_amd64.deb", "0.2.0", true},
      {"timestamp:1\tfile:veltrane-node-v0.2.0.AppImage", "v0.2.0", true},
      {"timestamp:1\tfile:Veltrane Node_0.2.0_x64-setup.exe\thashed", "0.2.0", true},  // a name with a space
      {"version:0.2.0", "0.2.0", true},
      {"release v0.2.0-rc.1 version:v0.2.0-rc.1", "0.2.0-rc.1", true},
      {"timestamp:1\tfile:veltrane-node-0.1.2-x86_64.AppImage", "0.2.0", false},
      {"timestamp:1\tfile:veltrane-node-10.2.0.AppImage", "0.2.0", false},
      {"timestamp:1\tfile:veltrane-node-0.2.0.1.AppImage", "0.2.0", false},
      {"timestamp:1\tfile:veltrane-node-0.2.0-rc.1.AppImage", "0.2.0", false},
      {"timestamp:1\tfile:veltrane-node-0.2.0-2.AppImage", "0.2.0", false},
      {"0.2.0 is better", "0.2.0", false},  // not a version or file word
      {"version:0.2.00", "0.2.0", false},
      {"", "0.2.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(signed_for_version(c.comment, c.version), c.named) << c.comment;
}

// What the update is comes from the signed file's name, checked against what
// this installation takes; the address it came from says nothing of it.
TEST(UpdateFiles, TheSignedFileDecidesWhatAnInstallationTakes) {
  struct Case {
    const char* comment;
    Installation installation;
    const char* refusal;  // nullptr: taken
  };
  // Both the kind and the architecture count: a .deb passes for amd64 or all, and one whose name
  // gives no architecture is refused like one for arm64. An unpackaged installation refuses even a
  // well-named AppImage.
  const Case cases[] = {
      {"timestamp:1\tfile:veltrane-node-0.2.0-x86_64.AppImage", Installation::appimage, nullptr},
      {"timestamp:1\tfile:veltrane-node_0.2.0_amd64.deb\thashed", Installation::deb, nullptr},
      {"timestamp:1\tfile:veltrane-node_0.2.0_all.deb", Installation::deb, nullptr},
      {"timestamp:1\tfile:Veltrane Node_0.2.0_x64-setup.exe", Installation::windows_installer, nullptr},
      {"timestamp:1\tfile:veltrane-node_0.2.0_amd64.deb", Installation::appimage,
       "is a .deb package, and this installation is an AppImage"},
      {"timestamp:1\tfile:veltrane-node-0.2.0-x86_64.AppImage", Installation::deb, "is an AppImage, and this installation is a .deb"},
      {"timestamp:1\tfile:veltrane-node_0.2.0_x64-setup.exe", Installation::appimage, "is a Windows installer"},
      {"timestamp:1\tfile:veltrane-node-0.2.0-x86_64.AppImage", Installation::windows_installer,
       "takes only its Windows installer"},
      {"timestamp:1\tfile:veltrane-node-0.2.0-x86_64.AppImage", Installation::unpackaged, "cannot update itself"},
      {"timestamp:1\tfile:veltrane-node_0.2.0_arm64.deb", Installation::deb, "a .deb for arm64, not for amd64"},
      {"timestamp:1\tfile:veltrane-node-0.2.0.deb", Installation::deb, "not for amd64"},
      {"timestamp:1\tfile:veltrane-node-0.2.0.rpm", Installation::deb, "no AppImage, .deb package or Windows installer"},
      {"timestamp:1\tfile:veltrane-node_0.2.0.msi", Installation::windows_installer, "no AppImage"},
      {"version:0.2.0", Installation::appimage, "names no file"},
      {"timestamp:1\tfile:../veltrane-node-0.2.0.AppImage", Installation::appimage, "no plain file name"},
  };
  for (const auto& c : cases) {
    auto file = signed_update_file(c.comment);
    // A file name that cannot be read and a kind that does not fit end in the same Status, so the
    // rows can expect either refusal the same way.
    Status taken = file ? installation_takes(c.installation, *file) : Status(error(file.error()));
    if (!c.refusal) {
      EXPECT_TRUE(taken) << c.comment << ": " << (taken ? "" : taken.error());
    } else {
      ASSERT_FALSE(taken) << c.comment;
      EXPECT_NE(taken.error().find(c.refusal), std::string::npos) << c.comment << ": " << taken.error();
    }
  }
}

#ifndef _WIN32
// A signed .deb at an address ending in ".AppImage", offered to an AppImage:
// refused at its download, before anything is written over or run.
TEST_F(UpdaterTest, AnUpdateOfAnotherKindThanTheInstallationIsRefusedBeforeAnythingIsPutInPlace) {
  // The signature is good and names 0.2.0, so neither the key nor the version check stops this
  // file; only its kind does. The address ends in .AppImage to show that the address is not what
  // is asked.
  const std::string deb = "veltrane-node_0.2.0_amd64.deb";
  peer.files["veltrane-node-0.2.0-x86_64.AppImage"] = installer;
  peer.answer = offer(base64_encode(as_bytes(release.sign(installer, false, deb))), "0.2.0", true,
                      "veltrane-node-0.2.0-x86_64.AppImage");
  auto meta = updater.check();
  ASSERT_TRUE(meta) << meta.error();
  const int rid = (*meta)["rid"];
  auto downloaded = updater.download(rid);
  ASSERT_FALSE(downloaded);
  EXPECT_NE(downloaded.error().find("is a .deb package, and this installation is an AppImage"), std::string::npos)
      << downloaded.error();
  EXPECT_EQ(updater.install(rid).error(), "the update has not been downloaded and verified");
  // Under the fixture's own XDG_CACHE_HOME, fresh for this test, so an empty folder means that
  // this download was removed.
  auto folder = update_download_folder();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(std::filesystem::is_empty(*folder)) << "the refused download is not kept";
}
#endif

TEST_F(UpdaterTest, NullNotesAndDateAreAbsent) {
  peer.answer = R"({"version":"0.2.0","notes":null,"pub_date":null,"url":"u","signature":"s"})";
  auto meta = updater.check();
  ASSERT_TRUE(meta) << meta.error();
  EXPECT_TRUE((*meta)["body"].is_null());
  EXPECT_TRUE((*meta)["date"].is_null());
}

TEST_F(UpdaterTest, AnAbsurdContentLengthIsNoLength) {
  // A length beyond 64 bits used to end the process while the headers were read.
  auto body = http_get(peer.base() + "/lying-length");
  // Either outcome is right, an error or the body; what counts is that the call returns. If there
  // is a body, the announced length must not have altered it.
  if (body) {
    EXPECT_EQ(*body, "short");
  }
}

#ifndef _WIN32  // AppImages are Linux programs
TEST(UpdateInstaller, AnAppImageReplacesTheRunningFileAtomically) {
  TempDir dir;
  const auto running = dir.write("Veltrane.AppImage", "old version");
  const auto verified = dir.write("update-1.download", "new version");
  ::setenv("APPIMAGE", running.c_str(), 1);
  // The file to replace is found through APPIMAGE, which is why it is set around this call only.
  auto r = install_verified_update(UpdateKind::appimage, verified);
  ::unsetenv("APPIMAGE");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, UpdateInstall::replaced_running_file);
  EXPECT_EQ(*read_whole_file(running), "new version");
  // A file written by TempDir has no execute bit, so the installer must have set it; without it
  // the new version could not be started.
  EXPECT_NE(std::filesystem::status(running).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  EXPECT_FALSE(install_verified_update(UpdateKind::appimage, verified));  // not running as an AppImage
  EXPECT_FALSE(install_verified_update(UpdateKind::windows_installer, verified));
}
#endif

#ifndef _WIN32
// A .deb is installed by apt-get (as root directly, otherwise through
// pkexec); stand-ins for both note how they were run and end with the
// status asked of them. Only an installed package counts as installed; every
// other end keeps the verified package and says what to run.
TEST(UpdateInstaller, ADebIsInstalledByAptGetOrTheErrorSaysWhatToRun) {
  TempDir dir;
  const auto tools = dir.path() / "tools";
  for (const char* name : {"pkexec", "apt-get"}) {
    const auto stand_in = dir.write(std::string("tools/") + name,
                                    "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"$STAND_IN_LOG\"\nexit $STAND_IN_STATUS\n");
    std::filesystem::permissions(stand_in, std::filesystem::perms::owner_all);
  }
  const auto downloads = dir.path() / "my updates";
  const auto verified = dir.write("my updates/update-1.download", "new package");
  const auto package = downloads / "veltrane-node-update.deb";
  const auto log = dir.path() / "ran.log";
  const std::string old_path = std::getenv("PATH");
  ::setenv("STAND_IN_LOG", log.c_str(), 1);
  const bool root = ::geteuid() == 0;
  const std::string ran = root ? "apt-get install -y --no-install-recommends " + package.string()
                               : "pkexec /usr/bin/apt-get install -y --no-install-recommends " + package.string();
  const std::string by_hand = "; install it with: sudo apt-get install '" + package.string() + "'";
  struct Case {
    const char* status;
    bool with_tools;
    std::string outcome;  // empty: installed
  };
  std::vector<Case> cases{
      {"0", true, ""},
      {"126", true, "not installed (the administrator's password was not given)" + by_hand},
      {"127", true, "not installed (no administrator's password could be asked for: no polkit agent runs)" + by_hand},
      {"100", true, "not installed (the package installer ended with status 100)" + by_hand},
  };
  if (!root) cases.push_back({"0", false, "not installed (this system has no pkexec to ask for an administrator's password)" + by_hand});
  for (const auto& c : cases) {
    std::filesystem::remove(log);
    // Removed so that each case has to produce the package anew. `verified` is written once,
    // before the loop, so the installer must leave it in place: a move would leave the second case
    // without a source.
    std::filesystem::remove(package);
    ::setenv("STAND_IN_STATUS", c.status, 1);
    ::setenv("PATH", c.with_tools ? (tools.string() + ":" + old_path).c_str() : dir.path().c_str(), 1);
    // PATH is changed for this call alone and put back before the checks; without the tools it
    // names a folder that holds no commands.
    auto r = install_verified_update(UpdateKind::deb, verified);
    ::setenv("PATH", old_path.c_str(), 1);
    SCOPED_TRACE(std::string("status ") + c.status);
    EXPECT_EQ(*read_whole_file(package), "new package");
    if (c.outcome.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, UpdateInstall::installed_package);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), "the update is downloaded and verified but " + c.outcome);
    }
    if (c.with_tools) EXPECT_EQ(*read_whole_file(log), ran + "\n");
  }
  ::unsetenv("STAND_IN_LOG");
  ::unsetenv("STAND_IN_STATUS");
}
#endif

TEST(UpdateVersions, SemanticOrder) {
  EXPECT_EQ(compare_versions("0.2.0", "0.1.3"), 1);
  EXPECT_EQ(compare_versions("v0.1.3", "0.1.3"), 0);
  // Numbers compare as numbers: as text, 0.1.10 would come before 0.1.9.
  EXPECT_EQ(compare_versions("0.1.10", "0.1.9"), 1);
  EXPECT_EQ(compare_versions("1.0.0-beta", "1.0.0"), -1);
  EXPECT_EQ(compare_versions("0.1.3+build7", "0.1.3"), 0);
  // Two parts are no version, and the result is then empty, which is not the same as 0 for equal.
  EXPECT_FALSE(compare_versions("0.1", "0.1.3"));
  // Pre-releases by precedence, not as text: each is below the next.
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
  // Eight versions give seven neighbouring pairs; i + 1 in the bound keeps the last one inside the
  // array. Both directions are asked, since an order that answers -1 for everything would pass the
  // first alone.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_EQ(compare_versions(ascending[i], ascending[i + 1]), -1) << ascending[i];
    EXPECT_EQ(compare_versions(ascending[i + 1], ascending[i]), 1) << ascending[i];
  }
  EXPECT_EQ(compare_versions("0.2.0-beta.11", "0.2.0-beta.2"), 1);
  EXPECT_EQ(compare_versions("1.0.0-rc.1+b1", "1.0.0-rc.1+b2"), 0);
  // In turn: nothing after the hyphen, an empty part between dots, a number with a leading zero,
  // and a character that a pre-release may not contain.
  for (const char* bad : {"1.0.0-", "1.0.0-a..b", "1.0.0-01", "1.0.0-a_b"})
    EXPECT_FALSE(compare_versions(bad, "1.0.0")) << bad;
}
