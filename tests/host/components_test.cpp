// Page permissions over every component command, and the components that
// can run without a window: opener, autostart, dialog.
#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "core/command.h"
#include "headless_shell.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "services/dialog_component.h"
#include "temp_dir.h"

using namespace veltrane;
using veltrane::testing::HeadlessShell;
using veltrane::testing::set_env;
using veltrane::testing::TempDir;
using veltrane::testing::unset_env;

TEST(PagePermissions, EveryComponentCommand) {
  struct Case {
    const char* component;
    const char* command;
    // Whether a page may call the command. The refused ones must also fail when invoked.
    bool granted;
  };
  // A command added to a component needs its own row here, because the table is written by hand
  // and not read from the application.
  const Case cases[] = {
      {"opener", "open_url", true},
      {"opener", "reveal_item_in_dir", true},
      {"opener", "open_path", false},
      {"dialog", "message", false},
      {"dialog", "confirm", false},
      {"dialog", "open", false},
      {"dialog", "save", false},
      {"autostart", "enable", false},
      {"autostart", "disable", false},
      {"autostart", "is_enabled", false},
      {"process", "exit", true},
      {"process", "restart", true},
      {"updater", "check", true},
      {"updater", "download", true},
      {"updater", "install", true},
      {"updater", "download_and_install", true},
      {"app", "version", true},
      {"event", "listen", true},
      {"event", "emit_to", true},
      {"window", "inner_size", true},
      {"window", "internal_toggle_maximize", true},
      {"window", "show", false},
      {"window", "hide", false},
      {"window", "close", false},
      {"window", "set_size", false},
      {"window", "set_position", false},
      {"webview", "set_webview_size", false},
      {"shell", "execute", false},
      {"fs", "read_file", false},
  };
  HeadlessShell shell;
  auto app = shell.make_app();
  for (const auto& c : cases) {
    const std::string name = plugin_command(c.component, c.command);
    EXPECT_EQ(page_may_call(app->commands(), name), c.granted) << name;
    // Only refused commands are invoked, so the loop never runs an exit, a restart or an install.
    // The exact message shows that the permission check stopped the call and not an error in the
    // command itself.
    if (!c.granted) {
      auto r = app->invoke(name, Json::object());
      ASSERT_FALSE(r) << name;
      EXPECT_EQ(r.error(), "Command " + name + " not allowed by ACL");
    }
  }
  // Proves that the refusal came before any effect: "open_path" was invoked above, and nothing
  // reached the opener.
  EXPECT_TRUE(shell.opener.opened().empty());
}

TEST(OpenerComponent, OnlyWebMailAndPhoneLinksAreHandedToTheSystem) {
  HeadlessShell shell;
  auto app = shell.make_app();
  const std::pair<const char*, bool> urls[] = {
      {"https://veltrane.network/docs", true},
      {"HTTP://example.com", true},
      {"mailto:team@veltrane.network", true},
      {"tel:+15551234", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com", false},
      {"data:text/html,x", false},
      {"/relative", false},
      {"vbscript:x", false},
      {"", false},
  };
  for (const auto& [url, allowed] : urls) {
    auto r = app->invoke("plugin:opener|open_url", Json{{"url", url}});
    EXPECT_EQ(r.ok(), allowed) << url;
  }
  // The address itself would be allowed; it is the chosen program that makes the call fail.
  auto with = app->invoke("plugin:opener|open_url", Json{{"url", "https://x.example"}, {"with", "/bin/sh"}});
  ASSERT_FALSE(with);
  EXPECT_EQ(with.error(), "opening with a chosen program is not allowed");
  // A list of paths is handed over one by one, giving two records below, while an empty list is an
  // error and leaves none.
  EXPECT_TRUE(app->invoke("plugin:opener|reveal_item_in_dir", Json{{"paths", {"/tmp/a b", "/tmp/c"}}}));
  EXPECT_FALSE(app->invoke("plugin:opener|reveal_item_in_dir", Json{{"paths", Json::array()}}));
  const auto opened = shell.opener.opened();
  // Four allowed addresses and two revealed paths make six, so none of the refused calls left a
  // record. The order is that of the calls, which puts the paths at 4 and 5.
  ASSERT_EQ(opened.size(), 6u);
  EXPECT_EQ(opened[0].target, "https://veltrane.network/docs");
  EXPECT_EQ(opened[4].kind, "reveal");
  EXPECT_EQ(opened[5].target, "/tmp/c");
}

TEST(DialogComponent, WithoutAWindowOnlyTheFolderPickerAnswers) {
  HeadlessShell shell;
  shell.picker.set_answer("/home/p/Storage");
  // The host's own code reaches the component's commands in the table
  // directly; only the pages go through the permission check.
  Router dialogs;
  add_dialog_commands(dialogs, shell.picker);
  auto folder = dialogs.dispatch("plugin:dialog|open", Json{{"options", {{"directory", true}}}});
  // There are two layers to test: the outer value is empty when the table has no such command, and
  // the inner one holds the command's answer or its error.
  ASSERT_TRUE(folder && *folder);
  EXPECT_EQ(**folder, Json("/home/p/Storage"));
  // No answer stands for a cancelled picker, which is a success carrying null and not an error, so
  // callers must test for null.
  shell.picker.set_answer(std::nullopt);
  EXPECT_TRUE(
      (**dialogs.dispatch("plugin:dialog|open", Json{{"options", {{"directory", true}}}})).is_null());  // cancelled
  for (const char* command : {"message", "confirm", "save"}) {
    auto r = dialogs.dispatch(std::string("plugin:dialog|") + command, Json{{"message", "hi"}});
    // The commands exist, so the outer layer is filled, but each one answers with an error.
    ASSERT_TRUE(r) << command;
    ASSERT_FALSE(*r) << command;
    EXPECT_EQ(r->error(), "there is no window to show a dialog in");
  }
  // Without the directory option "open" is still a known command, but it fails; "ask" is not in
  // the table at all, so the outer value is empty.
  EXPECT_FALSE(dialogs.dispatch("plugin:dialog|open", Json::object())->ok());
  EXPECT_FALSE(dialogs.dispatch("plugin:dialog|ask", Json::object()));
}

TEST(AutostartEntry, EnableWritesDisableRemoves) {
#ifdef _WIN32
  // The Run key's value, and its StartupApproved twin, come and go.
  ASSERT_TRUE(disable_autostart());
  EXPECT_FALSE(*autostart_enabled());
  ASSERT_TRUE(enable_autostart("C:\\Program Files\\Veltrane Node\\veltrane-node.exe"));
  EXPECT_TRUE(*autostart_enabled());
  ASSERT_TRUE(disable_autostart());
  EXPECT_FALSE(*autostart_enabled());
  EXPECT_TRUE(disable_autostart());  // already gone is fine
#else
  TempDir config;
  // Sends the entry into a temporary folder, so the test leaves the user's own autostart folder
  // alone.
  set_env("XDG_CONFIG_HOME", config.path().string());
  // The folder is still empty here: a missing entry reads as "off", not as an error.
  EXPECT_FALSE(*autostart_enabled());
  ASSERT_TRUE(enable_autostart("/opt/Veltrane Node/veltrane-node"));
  EXPECT_TRUE(*autostart_enabled());
  const std::string entry = *read_whole_file(config.path() / "autostart" / "veltrane-node.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=Veltrane Node\n"), std::string::npos);
  // The quotes keep the path with its space as one argument of the command line. The newline in
  // front shows that Exec starts a line of its own.
  EXPECT_NE(entry.find("\nExec=\"/opt/Veltrane Node/veltrane-node\" --hidden\nIcon=network.veltrane.Node\n"),
            std::string::npos);
  ASSERT_TRUE(disable_autostart());
  EXPECT_FALSE(*autostart_enabled());
  EXPECT_TRUE(disable_autostart());  // already gone is fine
  // The environment is shared by the whole process, so later tests must not find this folder in
  // it.
  unset_env("XDG_CONFIG_HOME");
#endif
}
