// The command router and the dispatcher: argument errors, unknown names,
// permissions of component commands.
#include <gtest/gtest.h>

#include <future>

#include "app/application.h"
#include "core/command_args.h"
#include "headless_shell.h"

using veltrane::testing::HeadlessShell;

using namespace veltrane;

namespace {

struct ArgCase {
  const char* what;
  const char* command;
  const char* key;
  const char* kind;  // "string", "u64", "optional_string"
  const char* args;  // JSON
  const char* expected;  // error text, or "" when the read succeeds
};

std::string read_error(const ArgCase& c) {
  const Json args = Json::parse(c.args);
  const CommandArgs reader(c.command, args);
  const std::string kind = c.kind;
  if (kind == "string") { auto r = reader.string(c.key); return r ? "" : r.error(); }
  if (kind == "u64") { auto r = reader.u64(c.key); return r ? "" : r.error(); }
  auto r = reader.optional_string(c.key);
  return r ? "" : r.error();
}

}  // namespace

TEST(CommandArgs, ErrorTextsForEachKindOfBadArgument) {
  const ArgCase cases[] = {
      {"missing key", "wallet_save", "pin", "string", "{}",
       "invalid args `pin` for command `wallet_save`: command wallet_save missing required key pin"},
      {"args not an object", "wallet_load", "pin", "string", "[1,2]",
       "invalid args `pin` for command `wallet_load`: command wallet_load missing required key pin"},
      {"number for string", "wallet_save", "pin", "string", R"({"pin":123456})",
       "invalid args `pin` for command `wallet_save`: invalid type: integer `123456`, expected a string"},
      {"null for string", "sign_transaction", "message", "string", R"({"message":null})",
       "invalid args `message` for command `sign_transaction`: invalid type: null, expected a string"},
      {"bool for string", "wallet_save", "pin", "string", R"({"pin":true})",
       "invalid args `pin` for command `wallet_save`: invalid type: boolean `true`, expected a string"},
      {"array for string", "wallet_save", "pin", "string", R"({"pin":["1"]})",
       "invalid args `pin` for command `wallet_save`: invalid type: sequence, expected a string"},
      {"object for string", "wallet_save", "pin", "string", R"({"pin":{}})",
       "invalid args `pin` for command `wallet_save`: invalid type: map, expected a string"},
      {"fraction for u64", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":25.5})",
       "invalid args `capacityGb` for command `storage_allocate`: invalid type: floating point `25.5`, expected u64"},
      {"whole float for u64", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":25.0})",
       "invalid args `capacityGb` for command `storage_allocate`: invalid type: floating point `25.0`, expected u64"},
      {"negative for u64", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":-1})",
       "invalid args `capacityGb` for command `storage_allocate`: invalid value: integer `-1`, expected u64"},
      {"string for u64", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":"10"})",
       "invalid args `capacityGb` for command `storage_allocate`: invalid type: string \"10\", expected u64"},
      {"above 2^64-1", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":18446744073709551616})",
       "invalid args `capacityGb` for command `storage_allocate`: invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {"missing u64", "storage_allocate", "capacityGb", "u64", R"({"path":null})",
       "invalid args `capacityGb` for command `storage_allocate`: command storage_allocate missing required key capacityGb"},
      {"number for optional path", "storage_allocate", "path", "optional_string", R"({"path":5})",
       "invalid args `path` for command `storage_allocate`: invalid type: integer `5`, expected a string"},
      {"quotes escaped in string", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":"a\"b"})",
       "invalid args `capacityGb` for command `storage_allocate`: invalid type: string \"a\\\"b\", expected u64"},
      // Reads that succeed.
      {"zero", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":0})", ""},
      {"2^64-1", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":18446744073709551615})", ""},
      {"missing optional", "storage_allocate", "path", "optional_string", "{}", ""},
      {"null optional", "storage_allocate", "path", "optional_string", R"({"path":null})", ""},
      {"empty string", "wallet_save", "pin", "string", R"({"pin":""})", ""},
      {"extra keys ignored", "wallet_save", "pin", "string", R"({"pin":"1","other":[]})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c), c.expected) << c.what;
}

TEST(CommandArgs, ValuesReadBack) {
  const Json args = Json::parse(R"({"capacityGb":18446744073709551615,"path":"/x y","pin":"0042"})");
  const CommandArgs reader("storage_allocate", args);
  EXPECT_EQ(*reader.u64("capacityGb"), 18446744073709551615ull);
  EXPECT_EQ(**reader.optional_string("path"), "/x y");
  EXPECT_EQ(*reader.string("pin"), "0042");
}

class DispatcherTest : public ::testing::Test {
 protected:
  HeadlessShell shell;
  std::unique_ptr<Application> app = shell.make_app();
};

TEST_F(DispatcherTest, UnknownAndCaseDifferentNamesAreNotFound) {
  for (const char* name : {"no_such_command", "Node_Start", "NODE_START", "node_start ", ""}) {
    auto r = app->invoke(name, Json::object());
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), std::string("Command ") + name + " not found");
  }
}

TEST_F(DispatcherTest, ComponentCommandsAreCheckedAgainstThePagePermissions) {
  struct Case { const char* name; const char* expected_error; };
  const Case refused[] = {
      {"plugin:dialog|open", "Command plugin:dialog|open not allowed by ACL"},
      {"plugin:dialog|message", "Command plugin:dialog|message not allowed by ACL"},
      {"plugin:autostart|enable", "Command plugin:autostart|enable not allowed by ACL"},
      {"plugin:autostart|is_enabled", "Command plugin:autostart|is_enabled not allowed by ACL"},
      {"plugin:opener|open_path", "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:window|close", "Command plugin:window|close not allowed by ACL"},
      {"plugin:window|set_size", "Command plugin:window|set_size not allowed by ACL"},
      {"plugin:nothing|here", "Command plugin:nothing|here not allowed by ACL"},
      {"plugin:app", "Command plugin:app not allowed by ACL"},
      {"plugin:App|version", "Command plugin:App|version not allowed by ACL"},
  };
  for (const auto& c : refused) {
    auto r = app->invoke(c.name, Json::object());
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.expected_error);
  }
  auto version = app->invoke("plugin:app|version", Json::object());
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(*version, Json("0.1.3"));
}

TEST_F(DispatcherTest, NodeCommandsIgnoreTheirArgumentsAndAnswerNull) {
  for (const char* name : {"node_pause", "node_resume", "node_stop"}) {
    auto r = app->invoke(name, Json::parse(R"({"anything":[1,2,3]})"));
    ASSERT_TRUE(r) << name;
    EXPECT_TRUE(r->is_null());
  }
  auto key = app->invoke("get_node_public_key", Json("not an object"));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->get<std::string>().size(), 44u);
}

TEST(Application, EachStartHasItsOwnNodeKey) {
  HeadlessShell shell;
  auto a = shell.make_app();
  auto b = shell.make_app();
  EXPECT_NE(*a->invoke("get_node_public_key", {}), *b->invoke("get_node_public_key", {}));
}

TEST(Application, SubmittedCommandsRunInArrivalOrder) {
  HeadlessShell shell;
  auto app = shell.make_app();
  std::mutex m;
  std::vector<std::string> order;
  std::promise<void> all_done;
  const char* names[] = {"node_pause", "no_such", "node_resume", "get_node_public_key", "node_stop"};
  for (int i = 0; i < 5; ++i) {
    app->submit(names[i], Json::object(), [&, i](Result<Json>) {
      std::lock_guard lock(m);
      order.push_back(names[i]);
      if (order.size() == 5) all_done.set_value();
    });
  }
  all_done.get_future().wait();
  EXPECT_EQ(order, std::vector<std::string>(std::begin(names), std::end(names)));
}
