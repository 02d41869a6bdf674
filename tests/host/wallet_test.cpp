// The wallet commands through the command table: creation, recovery, the
// keystore file and its damaged forms, signing.
#include <argon2.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

#include "app/application.h"
#include "crypto/base64.h"
#include "headless_shell.h"
#include "platform/files.h"
#include "temp_dir.h"
#include "wallet/derivation_memory.h"
#include "wallet/keystore.h"
#include "wallet/pin_attempts.h"

using namespace veltrane;
using veltrane::testing::DataHome;

namespace {

// A file's permission bits are `mode`. Checked on Linux; on Windows a file
// takes the access of the account's folder it is in, which this leaves alone.
void expect_mode([[maybe_unused]] const std::filesystem::path& path, [[maybe_unused]] unsigned mode) {
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
  EXPECT_EQ(st.st_mode & 0777, mode) << path;
#endif
}

constexpr const char* kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
// Derived independently (Node's crypto: PBKDF2-SHA512, Ed25519, SHA-256).
constexpr const char* kAbandonAddress = "0xed0f8784166e0abfff51a9aff9ba259d8c028ed3";
constexpr const char* kAbandonPublicKey = "xXheGGW3CJOK/4Fh1XMAZJZmOxqhCDTjltxWaGmixmo=";

struct WalletTest : ::testing::Test {
  DataHome home;
  veltrane::testing::HeadlessShell shell;
  std::unique_ptr<Application> app = shell.make_app();

  Result<Json> call(const std::string& name, const Json& args = Json::object()) { return app->invoke(name, args); }
  std::string ok(const std::string& name, const Json& args = Json::object()) {
    auto r = call(name, args);
    EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    return r && r->is_string() ? r->get<std::string>() : (r ? r->dump() : "");
  }
  std::string fails(const std::string& name, const Json& args = Json::object()) {
    auto r = call(name, args);
    EXPECT_FALSE(r) << name << " answered " << (r ? r->dump() : "");
    return r ? "" : r.error();
  }
  std::filesystem::path keystore() const { return home.data_folder() / "wallet.json"; }
  std::string keystore_text() const { return *read_whole_file(keystore()); }
};

// Seals an arbitrary plaintext the way the keystore does, for damaged records.
Keystore seal_raw(const Bytes& plaintext, std::string_view pin, std::size_t nonce_size = 12) {
  Keystore k{Bytes(16, 7), Bytes(nonce_size, 9), {}};
  auto key = derive_pin_key(pin, k.salt);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce_size), nullptr);
  EVP_EncryptInit_ex(ctx, nullptr, nullptr, key->data(), k.nonce.data());
  k.ciphertext.resize(plaintext.size() + 16);
  int len = 0, tail = 0;
  EVP_EncryptUpdate(ctx, k.ciphertext.data(), &len, plaintext.data(), static_cast<int>(plaintext.size()));
  EVP_EncryptFinal_ex(ctx, k.ciphertext.data() + len, &tail);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, k.ciphertext.data() + plaintext.size());
  EVP_CIPHER_CTX_free(ctx);
  return k;
}

}  // namespace

TEST_F(WalletTest, CreateSaveLoadRoundTrip) {
  EXPECT_EQ(fails("wallet_public_key"), "WALLET_NOT_INITIALIZED");
  EXPECT_EQ(ok("wallet_exists"), "false");
  auto created = call("wallet_create");
  ASSERT_TRUE(created);
  ASSERT_TRUE(created->is_array());
  ASSERT_EQ(created->size(), 2u);
  const std::string phrase = (*created)[0], address = (*created)[1];
  EXPECT_TRUE(std::regex_match(phrase, std::regex("[a-z]+( [a-z]+){11}"))) << phrase;
  EXPECT_TRUE(std::regex_match(address, std::regex("0x[0-9a-f]{40}"))) << address;
  EXPECT_FALSE(std::filesystem::exists(keystore()));  // creation writes nothing
  const std::string public_key = ok("wallet_public_key");
  EXPECT_EQ(public_key.size(), 44u);

  EXPECT_EQ(ok("wallet_save", {{"pin", "123456"}}), "null");
  EXPECT_EQ(ok("wallet_exists"), "true");
  EXPECT_TRUE(std::regex_match(
      keystore_text(),
      std::regex(R"(\{"salt":\[\d+(,\d+){15}\],"nonce":\[\d+(,\d+){11}\],"ciphertext":\[\d+(,\d+){47}\]\})")))
      << keystore_text();

  // A fresh process: nothing in the slot until the load.
  auto second = shell.make_app();
  EXPECT_FALSE(second->invoke("wallet_public_key", {}));
  auto loaded = second->invoke("wallet_load", {{"pin", "123456"}});
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, Json(address));
  EXPECT_EQ(*second->invoke("wallet_public_key", {}), Json(public_key));
  // The phrase shown at creation recovers the same wallet.
  EXPECT_EQ(*second->invoke("wallet_recover", {{"mnemonicPhrase", phrase}, {"pin", "000000"}}), Json(address));
}

TEST_F(WalletTest, RecoverKnownPhraseGivesTheIndependentlyDerivedWallet) {
  EXPECT_EQ(ok("wallet_recover", {{"mnemonicPhrase", std::string("  ") + kAbandon + "\n"}, {"pin", "111111"}}),
            kAbandonAddress);
  EXPECT_EQ(ok("wallet_public_key"), kAbandonPublicKey);
  EXPECT_TRUE(std::filesystem::exists(keystore()));  // recovery saves by itself
  EXPECT_EQ(ok("wallet_load", {{"pin", "111111"}}), kAbandonAddress);
}

// The check names the wallet a good phrase recovers, and touches no wallet.
TEST_F(WalletTest, ThePhraseCheckAnswersTheAddressOfAGoodPhraseOnly) {
  const Json good = Json::parse(ok("wallet_check_phrase", {{"mnemonicPhrase", kAbandon}}));
  EXPECT_EQ(good["problem"], "none");
  EXPECT_EQ(good["address"], kAbandonAddress);
  const Json bad = Json::parse(ok("wallet_check_phrase", {{"mnemonicPhrase", std::string(kAbandon) + " abandon"}}));
  EXPECT_EQ(bad["problem"], "word_count");
  EXPECT_FALSE(bad.contains("address"));
  EXPECT_FALSE(std::filesystem::exists(keystore()));
  EXPECT_EQ(fails("wallet_public_key"), "WALLET_NOT_INITIALIZED");
}

TEST_F(WalletTest, InvalidPhraseChangesNothing) {
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "1"}});
  const std::string before = keystore_text();
  for (const char* phrase : {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",
                             "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo"}) {
    EXPECT_EQ(fails("wallet_recover", {{"mnemonicPhrase", phrase}, {"pin", "2"}}), "INVALID_MNEMONIC");
  }
  EXPECT_EQ(keystore_text(), before);
  EXPECT_EQ(ok("wallet_public_key"), kAbandonPublicKey);
}

TEST_F(WalletTest, AKeystoreBackupIsTheKeystoreByteForByteAfterThePinAndOnlyToANewFile) {
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "246810"}});
  veltrane::testing::TempDir out;
  const std::string folder = out.path().string();
  const auto backup = [&](const char* pin, const std::string& path) {
    return call("wallet_backup_keystore", {{"pin", pin}, {"path", path}});
  };
  // The PIN first: a wrong one stops before any path is looked at.
  auto wrong = backup("000000", "relative.json");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "DECRYPT_FAIL");
  // No window and no path: the page is to ask for one.
  EXPECT_EQ(fails("wallet_backup_keystore", {{"pin", "246810"}}), "NO_NATIVE_DIALOG");

  out.write("taken.json", "mine");
  const std::pair<std::string, const char*> refused[] = {
      {"relative.json", "BACKUP_PATH_NOT_ABSOLUTE"},
      {folder + "/", "BACKUP_PATH_NOT_ABSOLUTE"},
      {folder + "/missing/backup.json", "BACKUP_FOLDER_MISSING"},
      {folder + "/taken.json", "BACKUP_FILE_EXISTS"},
      {keystore().string(), "BACKUP_FILE_EXISTS"},
  };
  for (const auto& [path, why] : refused) {
    auto r = backup("246810", path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error(), why) << path;
  }
  EXPECT_EQ(*read_whole_file(out.path() / "taken.json"), "mine");

  const std::string file = folder + "/velt backup.json";
  auto saved = backup("246810", file);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->get<std::string>(), std::filesystem::path(file).lexically_normal().string());  // as the system writes it
  EXPECT_EQ(*read_whole_file(file), keystore_text());
  expect_mode(file, 0600);
  // The copy opens as the keystore under the same PIN.
  std::filesystem::remove(keystore());
  std::filesystem::copy_file(file, keystore());
  EXPECT_EQ(ok("wallet_load", {{"pin", "246810"}}), kAbandonAddress);
}

TEST_F(WalletTest, SaveWithEmptySlotCreatesNothing) {
  EXPECT_EQ(fails("wallet_save", {{"pin", "123456"}}), "NO_WALLET");
  EXPECT_FALSE(std::filesystem::exists(home.root() / "veltrane"));
  EXPECT_EQ(fails("wallet_load", {{"pin", "123456"}}), "NO_WALLET_FILE");
}

TEST_F(WalletTest, TwoSavesDifferButLoadToTheSameAddressAndAnEmptyPinWorks) {
  const std::string address = Json::parse(ok("wallet_create"))[1];
  ok("wallet_save", {{"pin", ""}});
  const std::string first = keystore_text();
  ok("wallet_save", {{"pin", ""}});
  const std::string second = keystore_text();
  const Json a = Json::parse(first), b = Json::parse(second);
  EXPECT_NE(a["salt"], b["salt"]);
  EXPECT_NE(a["nonce"], b["nonce"]);
  EXPECT_NE(a["ciphertext"], b["ciphertext"]);
  EXPECT_EQ(ok("wallet_load", {{"pin", ""}}), address);
  ASSERT_TRUE(write_file_atomically(keystore(), first));
  EXPECT_EQ(ok("wallet_load", {{"pin", ""}}), address);
}

TEST_F(WalletTest, WrongPinIsDecryptFailAndKeepsTheSlot) {
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "123456"}});
  ok("wallet_create");  // another key in the slot now
  const std::string slot_key = ok("wallet_public_key");
  for (const char* pin : {"123457", "12345", "1234567", " 123456", ""})
    EXPECT_EQ(fails("wallet_load", {{"pin", pin}}), "DECRYPT_FAIL") << pin;
  EXPECT_EQ(ok("wallet_public_key"), slot_key);
}

TEST_F(WalletTest, DamagedKeystoresAnswerTheirErrorAndLeaveTheSlot) {
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "123456"}});
  const Json good = Json::parse(keystore_text());
  auto with = [&](const char* key, Json value) {
    Json j = good;
    j[key] = std::move(value);
    return j.dump();
  };
  const Bytes short_plain(31, 1);
  Bytes long_plain(40, 0);
  struct Case {
    std::string what;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"empty file", "", "PARSE_FAIL"},
      {"empty object", "{}", "PARSE_FAIL"},
      {"truncated", keystore_text().substr(0, 60), "PARSE_FAIL"},
      {"element 256", with("salt", Json::parse("[256,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]")), "PARSE_FAIL"},
      {"negative element", with("nonce", Json::parse("[-1,1,2,3,4,5,6,7,8,9,10,11]")), "PARSE_FAIL"},
      {"fraction element", with("nonce", Json::parse("[1.5,1,2,3,4,5,6,7,8,9,10,11]")), "PARSE_FAIL"},
      {"string element", with("ciphertext", Json::parse(R"(["1"])")), "PARSE_FAIL"},
      {"string instead of array", with("salt", "AAAA"), "PARSE_FAIL"},
      {"missing ciphertext",
       [&] {
         Json j = good;
         j.erase("ciphertext");
         return j.dump();
       }(),
       "PARSE_FAIL"},
      {"repeated key",
       R"({"salt":[1,2,3,4,5,6,7,8],"salt":)" + good["salt"].dump() + R"(,"nonce":)" + good["nonce"].dump() +
           R"(,"ciphertext":)" + good["ciphertext"].dump() + "}",
       "PARSE_FAIL"},
      {"array of two", Json::array({good["salt"], good["nonce"]}).dump(), "PARSE_FAIL"},
      {"array of four", Json::array({good["salt"], good["nonce"], good["ciphertext"], Json::array()}).dump(),
       "PARSE_FAIL"},
      {"a number", "42", "PARSE_FAIL"},
      {"salt of 7 bytes", with("salt", Json::parse("[1,2,3,4,5,6,7]")), "KEY_DERIVATION_FAILED"},
      {"nonce of 11 bytes", with("nonce", Json::parse("[1,2,3,4,5,6,7,8,9,10,11]")), "DECRYPT_FAIL"},
      {"nonce of 16 bytes", keystore_to_json(seal_raw(Bytes(32, 5), "123456", 16)), "DECRYPT_FAIL"},
      {"ciphertext shorter than a tag", with("ciphertext", Json::parse("[1,2,3]")), "DECRYPT_FAIL"},
      {"flipped ciphertext bit",
       [&] {
         Json j = good;
         j["ciphertext"][0] = (j["ciphertext"][0].get<int>() ^ 1);
         return j.dump();
       }(),
       "DECRYPT_FAIL"},
      {"plaintext of 31 bytes", keystore_to_json(seal_raw(short_plain, "123456")), "DECRYPT_FAIL"},
  };
  const std::string slot_key = ok("wallet_public_key");
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file_atomically(keystore(), c.text));
    EXPECT_EQ(fails("wallet_load", {{"pin", "123456"}}), c.error) << c.what;
    EXPECT_EQ(ok("wallet_public_key"), slot_key) << c.what;
    EXPECT_EQ(ok("wallet_exists"), "true") << c.what;  // present, however damaged
  }
  // Bytes past the first 32 of the plaintext are ignored.
  long_plain[0] = 1;
  ASSERT_TRUE(write_file_atomically(keystore(), keystore_to_json(seal_raw(long_plain, "123456"))));
  EXPECT_TRUE(call("wallet_load", {{"pin", "123456"}}));
  // Nesting that used to overflow the stack, and junk hidden behind a NUL.
  ASSERT_TRUE(
      write_file_atomically(keystore(), "[" + std::string(200000, '[') + std::string(200000, ']') + R"(,{"a":1}])"));
  EXPECT_EQ(fails("wallet_load", {{"pin", "123456"}}), "PARSE_FAIL");
  ASSERT_TRUE(write_file_atomically(keystore(), good.dump() + std::string(1, '\0') + "junk"));
  EXPECT_EQ(fails("wallet_load", {{"pin", "123456"}}), "PARSE_FAIL");
#ifndef _WIN32
  // A named pipe in the keystore's place used to block the load, and every
  // command behind it, for good.
  std::filesystem::remove(keystore());
  ASSERT_EQ(::mkfifo(keystore().c_str(), 0600), 0);
  EXPECT_EQ(fails("wallet_load", {{"pin", "123456"}}), "NO_WALLET_FILE");
#endif
  // A folder in the keystore's place cannot be read.
  std::filesystem::remove(keystore());
  std::filesystem::create_directory(keystore());
  EXPECT_EQ(fails("wallet_load", {{"pin", "123456"}}), "NO_WALLET_FILE");
}

TEST_F(WalletTest, TemporariesLeftByAKilledSaveAreRemovedAtStart) {
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "123456"}});
  const auto folder = keystore().parent_path();
  const auto old_wallet = folder / ".wallet.json.Ab12Cd";
  const auto old_record = folder / ".allocation.json.Zz99yy";
  const auto other = folder / ".wallet.json.toolong1";
  for (const auto& p : {old_wallet, old_record, other}) std::ofstream(p) << "sealed";
  veltrane::testing::HeadlessShell again;
  auto restarted = again.make_app();
  EXPECT_FALSE(std::filesystem::exists(old_wallet));
  EXPECT_FALSE(std::filesystem::exists(old_record));
  EXPECT_TRUE(std::filesystem::exists(other));  // not a name this program makes
  EXPECT_TRUE(std::filesystem::exists(keystore()));
}

TEST_F(WalletTest, ReplacingAKeystoreKeepsThePreviousOneInBackups) {
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "111111"}});
  const std::string first = keystore_text();
  const auto backups = keystore().parent_path() / "backups";
  EXPECT_FALSE(std::filesystem::exists(backups));  // nothing was replaced yet
  // "Forgot PIN?" with another phrase: the old key must survive somewhere.
  ok("wallet_create");
  ok("wallet_save", {{"pin", "222222"}});
  std::vector<std::filesystem::path> kept(std::filesystem::directory_iterator(backups), {});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(*read_whole_file(kept[0]), first);
  expect_mode(kept[0], 0600);
  expect_mode(backups, 0700);
  // The backup is a keystore like any other.
  ASSERT_TRUE(write_file_atomically(keystore(), *read_whole_file(kept[0])));
  EXPECT_EQ(ok("wallet_load", {{"pin", "111111"}}), kAbandonAddress);
  // Its name says whose it is. Of one wallet's backups, the newest five are kept.
  EXPECT_NE(kept[0].filename().string().find(kAbandonAddress), std::string::npos) << kept[0];
  for (int i = 0; i < 6; ++i) ok("wallet_save", {{"pin", "33333" + std::to_string(i)}});
  kept.assign(std::filesystem::directory_iterator(backups), {});
  EXPECT_EQ(kept.size(), 5u);
}

TEST_F(WalletTest, TheOnlyBackupOfAReplacedWalletOutlivesManyPinChanges) {
  const std::string first = ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "111111"}});
  // Recovered over it with another phrase, then ten PIN changes of the new wallet.
  const std::string second =
      ok("wallet_recover",
         {{"mnemonicPhrase", "legal winner thank year wave sausage worth useful legal winner thank yellow"},
          {"pin", "222222"}});
  ASSERT_NE(first, second);
  for (int i = 0; i < 10; ++i) ok("wallet_save", {{"pin", "30000" + std::to_string(i)}});
  const auto backups = keystore().parent_path() / "backups";
  std::vector<std::filesystem::path> kept(std::filesystem::directory_iterator(backups), {});
  EXPECT_EQ(kept.size(), 6u);  // five of the second wallet, one of the first
  std::string opened;
  for (const auto& backup : kept) {
    if (backup.filename().string().find(first) == std::string::npos) continue;
    ASSERT_TRUE(write_file_atomically(keystore(), *read_whole_file(backup)));
    opened = ok("wallet_load", {{"pin", "111111"}});
  }
  EXPECT_EQ(opened, first);
  // A keystore whose owner is not known (written by hand, or by an earlier
  // version) is never pruned.
  // (Here: one of the second wallet's backups put in place by hand, while the
  // note names the first wallet's keystore, just loaded.)
  const auto of_second = std::find_if(
      kept.begin(), kept.end(), [&](const auto& p) { return p.filename().string().find(second) != std::string::npos; });
  ASSERT_NE(of_second, kept.end());
  ASSERT_TRUE(write_file_atomically(keystore(), *read_whole_file(*of_second)));
  for (int i = 0; i < 8; ++i) ok("wallet_save", {{"pin", "40000" + std::to_string(i)}});
  kept.assign(std::filesystem::directory_iterator(backups), {});
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                          [](const auto& p) { return p.filename().string().find("unknown") != std::string::npos; }),
            1);
}

TEST_F(WalletTest, HandReformattedAndArrayFormsLoad) {
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "4242"}});
  const Json good = Json::parse(keystore_text());
  const std::string forms[] = {
      "{\n  \"ciphertext\" : " + good["ciphertext"].dump(2) +
          ",\n\t\"extra\": {\"salt\": 1, \"x\": [true]},\n  \"nonce\": " + good["nonce"].dump() +
          ",  \"salt\":" + good["salt"].dump() + "\n}\n",
      Json::array({good["salt"], good["nonce"], good["ciphertext"]}).dump(),
      "  [ " + good["salt"].dump() + " ,\n" + good["nonce"].dump() + "," + good["ciphertext"].dump() + " ]  ",
  };
  for (const auto& text : forms) {
    ASSERT_TRUE(write_file_atomically(keystore(), text));
    EXPECT_EQ(ok("wallet_load", {{"pin", "4242"}}), kAbandonAddress) << text;
  }
}

#ifndef _WIN32  // a full disk made with a file-size limit
TEST_F(WalletTest, AFailedSaveLeavesThePreviousKeystoreIntact) {
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "123456"}});
  const std::string before = keystore_text();
  ok("wallet_create");  // another key in the slot now

  // Let no file of this process grow past 8 bytes: the write of the new
  // keystore fails part-way, as on a full disk.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const std::string error = fails("wallet_save", {{"pin", "999999"}});
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(error, "WRITE_FAIL");
  EXPECT_EQ(keystore_text(), before);
  EXPECT_EQ(ok("wallet_load", {{"pin", "123456"}}), kAbandonAddress);
  // Nothing half-written is left behind, in the folder or among the backups
  // (where a whole copy of the keystore still in place may be).
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.data_folder())) {
    if (entry.is_directory() && entry.path().filename() == "backups") continue;
    if (entry.path().parent_path().filename() == "backups") {
      EXPECT_EQ(*read_whole_file(entry.path()), before) << "a partial backup: " << entry.path();
      continue;
    }
    const auto name = entry.path().filename();
    EXPECT_TRUE(name == "wallet.json" || name == "wallet.owner.json" || name == "pin_attempts.json")
        << "left behind: " << entry.path();
  }
}
#endif

#ifndef _WIN32  // the folders come from HOME
TEST_F(WalletTest, UnresolvableAndUncreatableFolders) {
  ok("wallet_create");
  {
    // The data home is a file: the folder cannot be created.
    const auto file = home.root() / "not-a-folder";
    std::ofstream(file) << "x";
    ::setenv("XDG_DATA_HOME", file.c_str(), 1);
    EXPECT_EQ(fails("wallet_save", {{"pin", "1"}}), "DIR_CREATE_FAIL");
    EXPECT_EQ(fails("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "1"}}), "DIR_CREATE_FAIL");
    // The recovered key stays in the slot and signs, though nothing was stored.
    EXPECT_EQ(ok("wallet_public_key"), kAbandonPublicKey);
    EXPECT_EQ(ok("sign_transaction", {{"message", "x"}}).size(), 88u);
  }
  const std::string home_env = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(fails("wallet_save", {{"pin", "1"}}), "DIR_ERROR");
  EXPECT_EQ(fails("wallet_load", {{"pin", "1"}}), "DIR_ERROR");
  EXPECT_EQ(ok("wallet_exists"), "false");
  if (!home_env.empty()) ::setenv("HOME", home_env.c_str(), 1);
}
#endif

TEST_F(WalletTest, SigningIsDeterministicAndVerifies) {
  EXPECT_EQ(fails("sign_transaction", {{"message", "hello"}}), "WALLET_NOT_INITIALIZED");
  ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "1"}});
  Ed25519PublicKey pk{};
  const auto raw_pk = *base64_decode(kAbandonPublicKey);
  std::copy(raw_pk.begin(), raw_pk.end(), pk.begin());
  for (const std::string& message : {std::string(), std::string("{\"from\":\"0xabc\",\"amount\":1.5}"),
                                     std::string("Grüße, ünïcødé ✓ 日本"), std::string("a\0b", 3)}) {
    const std::string sig = ok("sign_transaction", {{"message", message}});
    ASSERT_EQ(sig.size(), 88u);
    EXPECT_EQ(ok("sign_transaction", {{"message", message}}), sig);
    EXPECT_TRUE(ed25519_verify(pk, as_bytes(message), *base64_decode(sig)));
  }
}

TEST_F(WalletTest, ArgumentsAreReadInTheirOrder) {
  EXPECT_EQ(fails("wallet_recover"),
            "invalid args `mnemonicPhrase` for command `wallet_recover`: command wallet_recover missing required key "
            "mnemonicPhrase");
  EXPECT_EQ(fails("wallet_recover", {{"mnemonicPhrase", kAbandon}}),
            "invalid args `pin` for command `wallet_recover`: command wallet_recover missing required key pin");
  EXPECT_EQ(
      fails("wallet_recover", {{"mnemonicPhrase", 12}, {"pin", 1}}),
      "invalid args `mnemonicPhrase` for command `wallet_recover`: invalid type: integer `12`, expected a string");
  EXPECT_EQ(fails("wallet_save", {{"pin", 123456}}),
            "invalid args `pin` for command `wallet_save`: invalid type: integer `123456`, expected a string");
  EXPECT_EQ(fails("wallet_load"),
            "invalid args `pin` for command `wallet_load`: command wallet_load missing required key pin");
  EXPECT_EQ(
      fails("sign_transaction"),
      "invalid args `message` for command `sign_transaction`: command sign_transaction missing required key message");
  EXPECT_FALSE(std::filesystem::exists(home.root() / "veltrane"));  // no body ran
}

TEST(DerivationMemory, KeysAreRightWhetherTheMemoryIsKeptOrFreshAndItIsHandedBackWhenUnused) {
  // Each PIN's key against libargon2's own one-call form, in parallel so that
  // some derivations reuse the kept memory and others map their own.
  const Bytes salt(16, 7);
  auto reference = [&](const std::string& pin) {
    PinKey key{};
    EXPECT_EQ(argon2id_hash_raw(2, 19456, 1, pin.data(), pin.size(), salt.data(), salt.size(), key.data(), key.size()),
              ARGON2_OK);
    return hex_lower(key.view());
  };
  std::vector<std::thread> threads;
  std::atomic<int> right{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        const std::string pin = std::to_string(100000 + t * 10 + round);
        auto key = derive_pin_key(pin, salt);
        if (key && hex_lower(key->view()) == reference(pin)) ++right;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(right.load(), 12);

  EXPECT_TRUE(derivation_memory::keeping());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(derivation_memory::kKeepSeconds + 5);
  while (derivation_memory::keeping() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(derivation_memory::keeping()) << "handed back once unused";
  auto again = derive_pin_key("123456", salt);
  ASSERT_TRUE(again);
  EXPECT_EQ(hex_lower(again->view()), reference("123456"));
}

namespace {

TEST(PinAttempts, FiveFreeTriesThenAWaitThatDoublesUpToAnHour) {
  const std::pair<int, std::int64_t> table[] = {{0, 0},   {4, 0},     {5, 30},    {6, 60},
                                                {7, 120}, {11, 1920}, {12, 3600}, {40, 3600}};
  for (auto [failures, wait] : table) EXPECT_EQ(PinAttempts::wait_after(failures), wait) << failures;
}

TEST(PinAttempts, TheCountOutlivesTheProgramAndBelongsToOneKeystore) {
  veltrane::testing::TempDir dir;
  const std::int64_t t = 1'800'000'000;
  {
    PinAttempts a(dir.path(), "aa", t);
    for (int i = 0; i < 6; ++i) a.failed();
  }
  // Read again, as after a restart: six wrong PINs wait 60 s from the last.
  EXPECT_EQ(PinAttempts(dir.path(), "aa", t + 10).wait(), 50);
  EXPECT_EQ(PinAttempts(dir.path(), "aa", t + 60).wait(), std::nullopt);
  // A clock set back does not make the wait longer.
  EXPECT_EQ(PinAttempts(dir.path(), "aa", t - 100000).wait(), 60);
  // Another keystore starts anew.
  EXPECT_EQ(PinAttempts(dir.path(), "bb", t).wait(), std::nullopt);
  // A damaged record does not lift the wait while the program runs.
  ASSERT_TRUE(write_file_atomically(dir.path() / "pin_attempts.json", R"({"keystore":"aa","failures":"many"})"));
  EXPECT_EQ(PinAttempts(dir.path(), "aa", t + 10).wait(), 50);
  PinAttempts(dir.path(), "aa", t + 60).succeeded();
  EXPECT_EQ(PinAttempts(dir.path(), "aa", t + 61).wait(), std::nullopt);
}

TEST_F(WalletTest, WrongPinsInARowMakeEveryTryWaitEvenWithTheRightPin) {
  const std::string address = ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "123456"}});
  for (int i = 0; i < PinAttempts::kFreeTries; ++i)
    EXPECT_EQ(fails("wallet_load", {{"pin", "654321"}}), "DECRYPT_FAIL");
  EXPECT_TRUE(std::regex_match(fails("wallet_load", {{"pin", "123456"}}), std::regex("PIN_WAIT_(29|30)")));
  // A program started again on the same data folder waits as well.
  auto again = shell.make_app();
  EXPECT_TRUE(
      std::regex_match(again->invoke("wallet_load", {{"pin", "123456"}}).error(), std::regex("PIN_WAIT_(29|30)")));
  // Once the wait is over (the last wrong PIN set 31 s back), the right PIN opens it and the count starts anew.
  auto record = Json::parse(*read_whole_file(home.data_folder() / "pin_attempts.json"));
  record["last_failure"] = record["last_failure"].get<std::int64_t>() - 31;
  ASSERT_TRUE(write_file_atomically(home.data_folder() / "pin_attempts.json", record.dump()));
  EXPECT_EQ(ok("wallet_load", {{"pin", "123456"}}), address);
  for (int i = 0; i < PinAttempts::kFreeTries; ++i)
    EXPECT_EQ(fails("wallet_load", {{"pin", "654321"}}), "DECRYPT_FAIL");
  // Saving under a new PIN makes a new keystore, with a count of its own.
  ok("wallet_save", {{"pin", "111111"}});
  EXPECT_EQ(ok("wallet_load", {{"pin", "111111"}}), address);
}

// A full disk must not lift the wait: a try whose count cannot be kept is
// not made, not even with the right PIN, and a try counted before a restart
// stays counted.
TEST_F(WalletTest, ATryWhoseCountCannotBeKeptIsNotMade) {
  const std::string address = ok("wallet_recover", {{"mnemonicPhrase", kAbandon}, {"pin", "123456"}});
  for (int i = 0; i < PinAttempts::kFreeTries - 1; ++i)
    EXPECT_EQ(fails("wallet_load", {{"pin", "654321"}}), "DECRYPT_FAIL");
  // The count's file cannot be replaced (a folder stands in its place).
  const auto count = home.data_folder() / "pin_attempts.json";
  const std::string counted = *read_whole_file(count);
  std::filesystem::remove(count);
  std::filesystem::create_directories(count / "in-the-way");
  EXPECT_EQ(fails("wallet_load", {{"pin", "654321"}}), "PIN_ATTEMPT_NOT_RECORDED");
  EXPECT_EQ(fails("wallet_load", {{"pin", "123456"}}), "PIN_ATTEMPT_NOT_RECORDED");
  // A restart (a page may ask for one) reads the kept count: one more wrong PIN, then the wait.
  std::filesystem::remove_all(count);
  ASSERT_TRUE(write_file_atomically(count, counted));
  auto again = shell.make_app();
  EXPECT_EQ(again->invoke("wallet_load", {{"pin", "654321"}}).error(), "DECRYPT_FAIL");
  EXPECT_TRUE(
      std::regex_match(again->invoke("wallet_load", {{"pin", "123456"}}).error(), std::regex("PIN_WAIT_(29|30)")));
}

}  // namespace
