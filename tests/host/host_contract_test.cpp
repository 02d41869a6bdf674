// The pages' side of the contract (ui/core/host-contract.js) against the
// command table: every command the pages call is there and theirs to call;
// the ones kept for the host refuse them; every event they listen to is one
// the host sends.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/dispatch.h"
#include "headless_shell.h"
#include "temp_dir.h"

namespace veltrane {
namespace {

// A file that cannot be read gives an empty text. No names are then found in it, and the size
// checks in the tests fail.
std::string read_source(const std::string& rel) {
  std::ifstream in(std::string(VELTRANE_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The quoted names of one `export const NAME = Object.freeze([...])` list
// (error codes: upper case).
std::vector<std::string> declared(const std::string& text, const std::string& list, bool codes = false) {
  // The " = " after the name keeps a list from being mistaken for another whose name merely begins
  // the same way.
  const auto start = text.find("export const " + list + " = ");
  if (start == std::string::npos) return {};
  const auto end = text.find("]);", start);
  const std::string body = text.substr(start, end - start);
  std::vector<std::string> names;
  // Names may have parts joined by ":" or "|", so 'plugin:opener|open_url' is taken whole. A
  // quoted text with other characters, such as a space, does not match and is skipped.
  const std::regex quoted(codes ? "'([A-Z0-9_]+)'" : "'([a-z_]+(?:[:|][a-z_-]+)*)'");
  for (std::sregex_iterator it(body.begin(), body.end(), quoted), stop; it != stop; ++it) names.push_back((*it)[1]);
  return names;
}

TEST(HostContract, EveryCommandThePagesCallIsInTheTableAndTheirsToCall) {
  testing::DataHome home;
  testing::HeadlessShell shell;
  auto app = shell.make_app();
  const std::string contract = read_source("ui/core/host-contract.js");
  const auto commands = declared(contract, "HOST_COMMANDS");
  // The loop below would pass on an empty list, so this guards against a contract that was moved
  // or written in another form.
  ASSERT_GT(commands.size(), 30u);
  for (const auto& name : commands) {
    EXPECT_TRUE(app->commands().has(name)) << name << " is not in the command table";
    EXPECT_TRUE(page_may_call(app->commands(), name)) << name << " is not the pages' to call";
  }
  const auto refused = declared(contract, "REFUSED_TO_PAGES");
  ASSERT_FALSE(refused.empty());
  for (const auto& name : refused) {
    // Presence is checked first, because refusing a name that the table does not have would prove
    // nothing.
    EXPECT_TRUE(app->commands().has(name)) << name;
    EXPECT_FALSE(page_may_call(app->commands(), name)) << name << " is the pages' to call";
  }
}

TEST(HostContract, EveryEventThePagesListenToIsOneTheHostSends) {
  const auto events = declared(read_source("ui/core/host-contract.js"), "HOST_EVENTS");
  ASSERT_GE(events.size(), 5u);
  // The sources are searched as text for the quoted name. An event sent from another source has to
  // have that file added here.
  const std::string sent = read_source("host/node/node_runtime.cpp") + read_source("host/services/updater_component.cpp") +
                           read_source("host/books/books.h") + read_source("host/app/tray_actions.h") +
                           read_source("host/shell/gtk/desktop_app.cpp");
  for (const auto& name : events) EXPECT_NE(sent.find("\"" + name + "\""), std::string::npos) << name << " is sent by no one";
}

TEST(HostContract, EveryErrorCodeThePagesTellApartIsOneTheHostAnswers) {
  // The last argument selects the upper-case pattern; the default one would find no codes.
  const auto codes = declared(read_source("ui/core/host-contract.js"), "HOST_ERRORS", true);
  ASSERT_GE(codes.size(), 15u);
  const std::string answered = read_source("host/books/books_errors.h") + read_source("host/wallet/wallet_errors.h") +
                               read_source("host/storage/storage_errors.h") +
                               read_source("host/platform/platform_errors.h");
  // The closing quote is left out on purpose in the search, so a code also matches where its
  // literal goes on with more text.
  for (const auto& code : codes)
    EXPECT_NE(answered.find("\"" + code), std::string::npos) << code << " is answered by no command";
}

}  // namespace
}  // namespace veltrane
