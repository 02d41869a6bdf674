// The command router and the dispatcher: argument errors, unknown names,
// permissions of component commands.
#include <gtest/gtest.h>

#include <future>

#include "app/application.h"
#include "app/dispatch.h"
#include "app/invoke_codec.h"
#include "core/command.h"
#include "core/command_args.h"
#include "headless_shell.h"

using veltrane::testing::HeadlessShell;

using namespace veltrane;

namespace {

// One row of the table below. `kind` picks the CommandArgs method that is called, `args` is parsed
// into the whole argument value, and `what` is only the label printed when the row fails.
struct ArgCase {
  const char* what;
  const char* command;
  const char* key;
  const char* kind;      // "string", "u64", "optional_string", "i32", "optional_i32", "string_list", "optional_object"
  const char* args;      // JSON
  const char* expected;  // error text, or "" when the read succeeds
};

// Performs the single read a row asks for and flattens its result to text, so good and bad reads
// go through the same comparison: "" stands for success, anything else is the error. The value
// that was read is dropped; ValuesReadBack looks at values.
std::string read_error(const ArgCase& c) {
  const Json args = Json::parse(c.args);
  const CommandArgs reader(c.command, args);
  // Copied into a std::string so that == below compares the characters; two const char pointers
  // would be compared by address.
  const std::string kind = c.kind;
  if (kind == "string") {
    auto r = reader.string(c.key);
    return r ? "" : r.error();
  }
  if (kind == "u64") {
    auto r = reader.u64(c.key);
    return r ? "" : r.error();
  }
  if (kind == "i32") {
    auto r = reader.i32(c.key);
    return r ? "" : r.error();
  }
  if (kind == "optional_i32") {
    auto r = reader.optional_i32(c.key);
    return r ? "" : r.error();
  }
  if (kind == "string_list") {
    auto r = reader.string_list(c.key);
    return r ? "" : r.error();
  }
  if (kind == "optional_object") {
    auto r = reader.optional_object(c.key);
    return r ? "" : r.error();
  }
  // Any kind without a branch above ends here and is read as an optional string, so a new kind
  // needs its own branch before a row uses it.
  auto r = reader.optional_string(c.key);
  return r ? "" : r.error();
}

}  // namespace

// A wrong JSON type gives "invalid type", an integer outside the range gives "invalid value". So
// 25.0 is refused as a floating point although it is whole, and -1 is refused by value.
// 18446744073709551616 is 2^64, one more than a u64 holds; it arrives as the floating point
// 1.8446744073709552e19 and is therefore a type error, while 2^64-1 still reads. A null is refused
// by a required string but counts as absent for the optional kinds tried here.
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
       "invalid args `capacityGb` for command `storage_allocate`: invalid type: floating point "
       "`1.8446744073709552e19`, expected u64"},
      {"missing u64", "storage_allocate", "capacityGb", "u64", R"({"path":null})",
       "invalid args `capacityGb` for command `storage_allocate`: command storage_allocate missing required key "
       "capacityGb"},
      {"number for optional path", "storage_allocate", "path", "optional_string", R"({"path":5})",
       "invalid args `path` for command `storage_allocate`: invalid type: integer `5`, expected a string"},
      {"quotes escaped in string", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":"a\"b"})",
       "invalid args `capacityGb` for command `storage_allocate`: invalid type: string \"a\\\"b\", expected u64"},
      // The component commands' kinds.
      {"fraction for i32", "plugin:updater|download", "rid", "i32", R"({"rid":1.5})",
       "invalid args `rid` for command `plugin:updater|download`: invalid type: floating point `1.5`, expected i32"},
      {"above i32", "plugin:updater|download", "rid", "i32", R"({"rid":2147483648})",
       "invalid args `rid` for command `plugin:updater|download`: invalid value: integer `2147483648`, expected i32"},
      {"below i32", "plugin:process|exit", "code", "optional_i32", R"({"code":-2147483649})",
       "invalid args `code` for command `plugin:process|exit`: invalid value: integer `-2147483649`, expected i32"},
      {"string for optional i32", "plugin:process|exit", "code", "optional_i32", R"({"code":"1"})",
       "invalid args `code` for command `plugin:process|exit`: invalid type: string \"1\", expected i32"},
      {"string for list", "plugin:opener|reveal_item_in_dir", "paths", "string_list", R"({"paths":"/tmp"})",
       "invalid args `paths` for command `plugin:opener|reveal_item_in_dir`: invalid type: string \"/tmp\", expected a "
       "sequence"},
      {"number in list", "plugin:opener|reveal_item_in_dir", "paths", "string_list", R"({"paths":["/a",7]})",
       "invalid args `paths` for command `plugin:opener|reveal_item_in_dir`: invalid type: integer `7`, expected a "
       "string"},
      {"list for options", "plugin:dialog|open", "options", "optional_object", R"({"options":[]})",
       "invalid args `options` for command `plugin:dialog|open`: invalid type: sequence, expected a map"},
      // Reads that succeed.
      {"i32 bounds", "plugin:process|exit", "code", "i32", R"({"code":-2147483648})", ""},
      {"missing optional i32", "plugin:process|exit", "code", "optional_i32", "{}", ""},
      {"empty list", "plugin:opener|reveal_item_in_dir", "paths", "string_list", R"({"paths":[]})", ""},
      {"null options", "plugin:dialog|open", "options", "optional_object", R"({"options":null})", ""},
      {"zero", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":0})", ""},
      {"2^64-1", "storage_allocate", "capacityGb", "u64", R"({"capacityGb":18446744073709551615})", ""},
      {"missing optional", "storage_allocate", "path", "optional_string", "{}", ""},
      {"null optional", "storage_allocate", "path", "optional_string", R"({"path":null})", ""},
      {"empty string", "wallet_save", "pin", "string", R"({"pin":""})", ""},
      {"extra keys ignored", "wallet_save", "pin", "string", R"({"pin":"1","other":[]})", ""},
  };
  // EXPECT rather than ASSERT, so one run reports each row that differs instead of stopping at the
  // first.
  for (const auto& c : cases) EXPECT_EQ(read_error(c), c.expected) << c.what;
}

TEST(CommandArgs, ValuesReadBack) {
  // The capacity is the largest u64. A detour through a double or a signed integer would change
  // it, so reading it back exactly shows that it stays unsigned all the way.
  const Json args = Json::parse(R"({"capacityGb":18446744073709551615,"path":"/x y","pin":"0042"})");
  const CommandArgs reader("storage_allocate", args);
  EXPECT_EQ(*reader.u64("capacityGb"), 18446744073709551615ull);
  // The first star opens the result of the read, the second the optional inside it; a missing or
  // null path would succeed with an empty optional.
  EXPECT_EQ(**reader.optional_string("path"), "/x y");
  // The digits stay text, so the leading zeros survive. The command name given to the reader does
  // not limit the keys: this pin is read under the name storage_allocate.
  EXPECT_EQ(*reader.string("pin"), "0042");
}

// GoogleTest builds a new fixture for each test, so no test sees the node state or commands of
// another.
class DispatcherTest : public ::testing::Test {
 protected:
  HeadlessShell shell;
  // Must stay below `shell`: members are initialized in order, and this initializer already calls
  // into the shell. On destruction the application goes first, while the shell still exists.
  std::unique_ptr<Application> app = shell.make_app();
};

// Names match exactly: other capitals, a trailing space and the empty name all miss. The name is
// echoed untouched, so the empty one gives "Command  not found" with two spaces.
TEST_F(DispatcherTest, UnknownAndCaseDifferentNamesAreNotFound) {
  for (const char* name : {"no_such_command", "Node_Start", "NODE_START", "node_start ", ""}) {
    auto r = app->invoke(name, Json::object());
    // Stops the test here if the command was found, because the next line reads an error that a
    // successful result would not hold.
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), std::string("Command ") + name + " not found");
  }
}

// A name that starts with "plugin:" is answered by the permission check, not with "not found",
// even when no such component exists (plugin:nothing|here), the part after the bar is absent
// (plugin:app) or the capitals differ (plugin:App|version).
TEST_F(DispatcherTest, ComponentCommandsAreCheckedAgainstThePagePermissions) {
  struct Case {
    const char* name;
    const char* expected_error;
  };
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
  // The counterpart to the refusals: a granted command passes the check and gets a real answer.
  // The exact version text is pinned, so a change in the version the application reports has to be
  // made here too.
  auto version = app->invoke("plugin:app|version", Json::object());
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(*version, Json("0.1.3"));
}

TEST_F(DispatcherTest, NodeCommandsIgnoreTheirArgumentsAndAnswerNull) {
  // No node_start comes first, so these three also have to succeed on a node that was never
  // started.
  for (const char* name : {"node_pause", "node_resume", "node_stop"}) {
    auto r = app->invoke(name, Json::parse(R"({"anything":[1,2,3]})"));
    ASSERT_TRUE(r) << name;
    EXPECT_TRUE(r->is_null());
  }
  // The arguments are a bare JSON string here, not even an object. That is accepted because the
  // command reads none of them.
  auto key = app->invoke("get_node_public_key", Json("not an object"));
  ASSERT_TRUE(key);
  // Only the length can be pinned, since the key differs from one application to the next, as the
  // test below checks.
  EXPECT_EQ(key->get<std::string>().size(), 44u);
}

// Both applications are alive at once and share one shell, so a key kept in the shell or in some
// common place would come out equal here.
TEST(Application, EachStartHasItsOwnNodeKey) {
  HeadlessShell shell;
  auto a = shell.make_app();
  auto b = shell.make_app();
  EXPECT_NE(*a->invoke("get_node_public_key", {}), *b->invoke("get_node_public_key", {}));
}

TEST(Application, SubmittedCommandsOfOneLaneRunInArrivalOrder) {
  HeadlessShell shell;
  auto app = shell.make_app();
  // Guards `order`, which the answer callbacks fill while this thread goes on submitting.
  std::mutex m;
  std::vector<std::string> order;
  std::promise<void> all_done;
  // One lane (the node's): its commands answer in the order they arrived.
  const char* names[] = {"node_pause", "node_resume", "get_node_public_key", "node_stop", "node_pause"};
  for (int i = 0; i < 5; ++i) {
    // `i` is captured by value because the loop moves on before a callback may run; by reference,
    // a late callback would read a changed or dead counter. The rest is shared by reference.
    app->submit(names[i], Json::object(), [&, i](Result<Json>) {
      std::lock_guard lock(m);
      order.push_back(names[i]);
      // The fifth answer releases the wait below. A promise can be fulfilled only once, so this
      // number, the loop bound and the length of `names` have to change together.
      if (order.size() == 5) all_done.set_value();
    });
  }
  all_done.get_future().wait();
  // The wait ends only after the fifth push_back, so the list is complete when it is compared
  // without the lock.
  EXPECT_EQ(order, std::vector<std::string>(std::begin(names), std::end(names)));
}

// A command declared once by its arguments: read in order, the first failure
// answered, the body run only when every argument was read.
TEST(TypedCommand, ReadsInOrderAndRunsTheBodyOnlyWhenAllArgumentsRead) {
  Router router;
  int runs = 0;
  // The descriptors after the body are matched to its parameters by position: str("first")
  // supplies `a`, u64("second") supplies `b`. They also set the reading order that the error cases
  // below depend on.
  command(
      router, "pair",
      [&](const std::string& a, std::uint64_t b) -> Result<std::string> {
        // Counted before the check for zero, so a body that fails by itself still counts as having
        // run.
        ++runs;
        if (b == 0) return error("ZERO");
        return a + ":" + std::to_string(b);
      },
      str("first"), u64("second"));
  struct Case {
    const char* args;
    const char* value;
    const char* error;
  };
  // The third row has two bad arguments, yet only `first` is reported, which shows that reading
  // stops at the first failure. In the last row both arguments read well and the error is the
  // body's own.
  const Case cases[] = {
      {R"({"first":"x","second":2})", "x:2", ""},
      {R"({})", "", "invalid args `first` for command `pair`: command pair missing required key first"},
      {R"({"first":1,"second":-1})", "",
       "invalid args `first` for command `pair`: invalid type: integer `1`, expected a string"},
      {R"({"first":"x","second":-1})", "",
       "invalid args `second` for command `pair`: invalid value: integer `-1`, expected u64"},
      {R"({"first":"x","second":0})", "", "ZERO"},
  };
  for (const auto& c : cases) {
    auto r = router.dispatch("pair", Json::parse(c.args));
    // dispatch answers in two layers: the outer one says whether the name is registered, the inner
    // one is the command's own result. A failing command therefore still has a true outer layer.
    ASSERT_TRUE(r) << c.args;
    // Tests the first character of the expected error: an empty text marks a row that should
    // succeed.
    if (*c.error) {
      ASSERT_FALSE(*r) << c.args;
      EXPECT_EQ(r->error(), c.error);
    } else {
      ASSERT_TRUE(*r) << r->error();
      EXPECT_EQ(**r, Json(c.value));
    }
  }
  EXPECT_EQ(runs, 2);  // the first and the last case
}

// A body may return nothing, a Status, a plain value or a Result, and each form becomes a JSON
// answer. Nothing and a good Status give null, values are converted, and errors pass through with
// their text unchanged.
TEST(TypedCommand, OutcomesBecomeAnswers) {
  Router router;
  command(router, "nothing", [] {});
  command(router, "status_ok", [] { return done(); });
  command(router, "status_error", []() -> Status { return error("NOPE"); });
  command(router, "plain", [] { return true; });
  command(router, "list", [] { return Result<std::vector<std::string>>(std::vector<std::string>{"a", "b"}); });
  EXPECT_TRUE((**router.dispatch("nothing", {})).is_null());
  EXPECT_TRUE((**router.dispatch("status_ok", {})).is_null());
  EXPECT_EQ(router.dispatch("status_error", {})->error(), "NOPE");
  EXPECT_EQ(**router.dispatch("plain", {}), Json(true));
  EXPECT_EQ(**router.dispatch("list", {}), Json::array({"a", "b"}));
  // Only the outer layer is tested: "List" is not the registered "list", so there is no command
  // whose result could be looked at.
  EXPECT_FALSE(router.dispatch("List", {}));
}

TEST(InvokeCodec, DecodesRequestsAndEncodesAnswers) {
  // The unknown key `extra` does not make the request fail.
  auto r = decode_invoke(R"({"cmd":"wallet_save","args":{"pin":"123456"},"extra":1})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->command, "wallet_save");
  EXPECT_EQ(r->args, Json::parse(R"({"pin":"123456"})"));
  auto bare = decode_invoke(R"({"cmd":"node_start"})");
  ASSERT_TRUE(bare);
  // Left-out arguments become an empty object rather than null, so a command without arguments can
  // be sent by name alone.
  EXPECT_EQ(bare->args, Json::object());
  // What is accepted is a complete JSON object with a string under `cmd`. The rows break this in
  // turn: no text, an array, a string, a number as the name, no name, a missing closing brace, and
  // null.
  for (const char* bad : {"", "[]", "\"cmd\"", R"({"cmd":5})", R"({"args":{}})", "{\"cmd\":\"x\"", "null"})
    EXPECT_FALSE(decode_invoke(bad)) << bad;
  // Junk behind a NUL used to be ignored; nesting this deep used to overflow the stack.
  EXPECT_FALSE(decode_invoke(std::string(R"({"cmd":"wallet_exists"})") + std::string(1, '\0') + "junk"));
  EXPECT_FALSE(decode_invoke(R"({"cmd":"x","args":)" + std::string(90000, '[') + std::string(90000, ']') + "}"));
  // The 255 arrays sit inside the request object, which makes 256 levels, and these must still
  // decode. Together with the line above this places the limit somewhere from 256 levels up to
  // 90000.
  EXPECT_TRUE(decode_invoke(R"({"cmd":"x","args":)" + std::string(255, '[') + std::string(255, ']') + "}"));

  EXPECT_EQ(encode_answer(Json::array({1, "a"})), R"({"ok":true,"value":[1,"a"]})");
  EXPECT_EQ(encode_answer(error("DECRYPT_FAIL")), R"({"ok":false,"error":"DECRYPT_FAIL"})");
  // Invalid UTF-8 (a file name, say) is replaced, never a failure, in values and errors alike.
  EXPECT_EQ(encode_answer(Json("a\xff")), "{\"ok\":true,\"value\":\"a\xEF\xBF\xBD\"}");
  // The bytes FE and FF never occur in UTF-8. Each is replaced by U+FFFD, which is EF BF BD in
  // UTF-8, so the answer stays valid JSON text.
  EXPECT_EQ(encode_answer(error("b\xfe")), "{\"ok\":false,\"error\":\"b\xEF\xBF\xBD\"}");
}

TEST(PageDispatch, ABodyThatThrowsRejectsItsCommandAndTheHostLivesOn) {
  Router router;
  // The return type is written out because a body that only throws would be deduced as void and
  // register as a different kind of command.
  command(router, "throws", []() -> Status { throw std::runtime_error("surprise"); });
  command(router, "fine", [] { return true; });
  // Unlike Router::dispatch this returns a single layer. The exception becomes an ordinary error
  // made of the command's name and the text of what().
  auto r = dispatch_page_command(router, "throws", Json::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the command throws failed unexpectedly: surprise");
  // Uses the same router after the throw, to show that the exception left it able to serve other
  // commands.
  EXPECT_EQ(*dispatch_page_command(router, "fine", Json::object()), Json(true));
}

// Permission and presence are separate answers. inner_size is granted, so it gets as far as the
// missing window component, while an updater command that is not granted is refused with the
// permission text.
TEST_F(DispatcherTest, GrantedComponentCommandsWithoutAComponentSaySo) {
  auto r = app->invoke("plugin:window|inner_size", Json::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the window component is not available in this build");
  auto unknown = app->invoke("plugin:updater|nothing", Json::object());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Command plugin:updater|nothing not allowed by ACL");
}

namespace {

// A folder dialog that stays open until the test closes it.
class HeldOpenPicker final : public Dialogs {
 public:
  std::optional<std::string> pick_folder() override {
    // Signals before blocking, so the test knows that the command thread is inside the dialog.
    // Both promises work once, so a picker serves a single pick_folder call.
    opened.set_value();
    return closed.get_future().get();
  }
  std::promise<void> opened;
  std::promise<std::optional<std::string>> closed;
};

}  // namespace

TEST(Application, AnOpenDialogDoesNotHoldUpOtherLanes) {
  HeadlessShell shell;
  HeldOpenPicker picker;
  // Built by hand instead of with make_app, to put the blocking picker in place of the shell's
  // own. The picker is declared first and so outlives the application.
  auto app = std::move(Application::create(ShellServices{shell.events, shell.opener, picker, shell.process}).value());
  std::promise<Result<Json>> picked, exists, key;
  app->submit("pick_storage_folder", Json::object(), [&](Result<Json> r) { picked.set_value(std::move(r)); });
  // Without this wait the two commands below might finish before the dialog opens, and the test
  // would pass without showing anything.
  picker.opened.get_future().wait();
  app->submit("wallet_exists", Json::object(), [&](Result<Json> r) { exists.set_value(std::move(r)); });
  app->submit("get_node_public_key", Json::object(), [&](Result<Json> r) { key.set_value(std::move(r)); });
  // Both answer while the dialog is still open (a wait here would never end
  // with a single command thread).
  EXPECT_TRUE(exists.get_future().get());
  EXPECT_TRUE(key.get_future().get());
  // Lets pick_folder return. Until then the command on the dialogs lane cannot answer, and waiting
  // for `picked` any earlier would hang the test.
  picker.closed.set_value("/home/p/Storage");
  auto folder = picked.get_future().get();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, Json("/home/p/Storage"));
}

// Commands of one lane run one after the other, so moving a command changes what it can hold up
// and what it is ordered against. Picking a folder is kept off the storage lane because it waits
// for a person. An unregistered name reports the shell lane rather than failing.
TEST(CommandLanes, EachCommandRunsOnTheLaneItsRegistrationDeclares) {
  HeadlessShell shell;
  auto app = shell.make_app();
  const std::pair<const char*, Lane> cases[] = {
      {"wallet_create", Lane::wallet},
      {"wallet_load", Lane::wallet},
      {"sign_transaction", Lane::wallet},
      {"storage_allocate", Lane::storage},
      {"storage_index_files", Lane::storage},
      {"open_storage_folder", Lane::storage},
      {"pick_storage_folder", Lane::dialogs},
      {"plugin:dialog|open", Lane::dialogs},
      {"node_start", Lane::node},
      {"get_node_public_key", Lane::node},
      {"plugin:updater|download", Lane::updater},
      {"plugin:app|version", Lane::shell},
      {"no_such", Lane::shell},
  };
  for (const auto& [name, lane] : cases) EXPECT_EQ(app->commands().lane_of(name), lane) << name;
}
