// What the tray's menu says, and the balance the pages hand the host for it.
#include <gtest/gtest.h>

#include <limits>

#include "app/tray_text.h"
#include "headless_shell.h"
#include "temp_dir.h"

using namespace veltrane;

TEST(TrayText, TheNodeAndTheBalanceWithTwoDecimalsAndGrouping) {
  struct Case {
    bool running;
    std::optional<double> balance;
    const char* text;
  };
  // The amount is rounded first and grouped after: 999.999 becomes 1,000.00, with a comma the
  // unrounded number would not need, and 0.005 shows as 0.01 while 0.004 shows as 0.00. Zero is a
  // balance and is shown; NaN is treated like no balance at all.
  const Case cases[] = {
      {true, 22.7, "Node running - 22.70 VELT"},
      {false, 22.7, "Node stopped - 22.70 VELT"},
      {true, std::nullopt, "Node running"},
      {false, std::nullopt, "Node stopped"},
      {true, 0.0, "Node running - 0.00 VELT"},
      {true, 0.004, "Node running - 0.00 VELT"},
      {true, 0.005, "Node running - 0.01 VELT"},
      {true, 1234567.891, "Node running - 1,234,567.89 VELT"},
      {true, 999.999, "Node running - 1,000.00 VELT"},
      {true, std::numeric_limits<double>::quiet_NaN(), "Node running"},
  };
  for (const auto& c : cases) EXPECT_EQ(tray_status_text(c.running, c.balance), c.text);
  // Running, and no page runs its engine: nothing reports it; a stopped node has nothing to report.
  EXPECT_EQ(tray_status_text(true, 22.7, false), "Running — not reporting: no page open");
  EXPECT_EQ(tray_status_text(false, 22.7, false), "Node stopped - 22.70 VELT");
  EXPECT_STREQ(tray_node_item_text(true), "Stop node");
  EXPECT_STREQ(tray_node_item_text(false), "Start node");
}

TEST(TrayText, ThePagesSetTheBalanceAsANumberOrNothing) {
  // The home comes first so that XDG_DATA_HOME already points at the fresh folder when the app is
  // made, and is put back only after the app and the shell are gone.
  veltrane::testing::DataHome home;
  veltrane::testing::HeadlessShell shell;
  auto app = shell.make_app();
  EXPECT_EQ(app->state().shown_balance(), std::nullopt);
  ASSERT_TRUE(app->invoke("tray_status", {{"balance", 22.7}}));
  EXPECT_EQ(app->state().shown_balance(), 22.7);
  // 22.7 stays from the call before, so a refusal that cleared or replaced it would show.
  for (const Json& wrong : {Json("22.70"), Json(true), Json::array({1})}) {
    auto refused = app->invoke("tray_status", {{"balance", wrong}});
    ASSERT_FALSE(refused) << wrong.dump();
    EXPECT_EQ(app->state().shown_balance(), 22.7) << "a refused value changes nothing";
  }
  // Null is the way to take the balance away again.
  ASSERT_TRUE(app->invoke("tray_status", {{"balance", nullptr}}));
  EXPECT_EQ(app->state().shown_balance(), std::nullopt);
}
