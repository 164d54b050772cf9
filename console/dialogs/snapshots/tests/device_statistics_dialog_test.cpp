// The statistics dialog of a deduplicated device against the scripted control peer (the storage
// service has no such devices): the three sizes it reads, the pie they make, a refusal that
// opens nothing, and the window manager that forgets a closed dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/window_manager.h"
#include "console/dialogs/snapshots/device_statistics_dialog.h"
#include "console/model/connections_storage.h"
#include "console/pages/storage/pie/lumivane_pie_diagram.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/logged_in_peer_test.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// Replies are registered under this text with an exact match, so they serve the dialog only if it
// sends the line character for character.
constexpr char kQuery[] = R"(control dd4 -GetStatistic:"")";

class DeviceStatisticsDialogTest : public test_support::LoggedInPeerTest {
 protected:
  // Runs once for the suite, so the tests share one console setup; the notification manager is
  // destroyed after the last of them.
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
};

// Runs the dialog for device dd4; `inside` sees it open and closes it with Close.
int RunDialog(const HostID& host, ui::testing::ModalScript& script, std::function<void(DeviceStatisticsDialog&)> inside,
              DeviceStatisticsValues* values = nullptr) {
  // Queued before DoModal, which does not return until the dialog closes; the checks in `inside`
  // therefore run while it is open. Capturing by reference holds, because the dialog runs within
  // this function.
  script.AnswerDialog([&](ui::Dialog& shown) {
    // A cast to a reference throws if some other dialog appears, instead of letting the checks run
    // on the wrong one.
    inside(dynamic_cast<DeviceStatisticsDialog&>(shown));
    shown.PressButton(ui::id::kOk);
  });
  DeviceStatisticsDialog dialog(host, "dd4", "DDisk4");
  const int result = dialog.DoModal();
  EXPECT_TRUE(dialog.last_error().empty()) << dialog.last_error();
  // Read after the window has closed: the dialog object outlives its window and still holds the
  // sizes.
  if (values != nullptr) *values = dialog.GetValues();
  return result;
}

TEST_F(DeviceStatisticsDialogTest, TheThreeSizesAreThePiesSlicesAndAMissingOneReadsZero) {
  // 6 GiB, 1 GiB and 512 MiB in bytes. The first does not fit in 32 bits, so a narrower value
  // anywhere on the way would fail the comparison.
  peer_.Reply(Match::kExact, kQuery,
              ControlReply::Ok().Field("Query", "Completed").Field("DataSize", "6442450944")
                  .Field("MetadataSize", "1073741824").Field("MapSize", "536870912"));
  ui::testing::ModalScript script;
  std::size_t registered = 0;
  std::vector<std::string> labels;
  DeviceStatisticsValues values;
  EXPECT_EQ(RunDialog(host_, script, [&](DeviceStatisticsDialog& dialog) {
    // Taken while the dialog is open and compared after it has closed, next to the count that must
    // then be 0.
    registered = GetWindowManager().GetWindowCount();
    ASSERT_NE(dialog.GetPie(), nullptr);
    for (const char* name : {"DataSize", "MetadataSize", "MapSize"}) {
      const PieSegment* slice = dialog.GetPie()->FindSegment(name);
      // A missing slice becomes a readable entry in the comparison below instead of a null access.
      labels.push_back(slice != nullptr ? slice->label : "(none)");
    }
    EXPECT_EQ(dialog.GetText(), "Device Statistics");
    EXPECT_EQ(dialog.GetDlgItemText(DeviceStatisticsDialog::kFrame), "Deduplicated Device Statistics");
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "device_statistics")));
  }, &values), ui::id::kOk);
  EXPECT_EQ(values.dataSize, 6442450944u);
  EXPECT_EQ(values.metadataSize, 1073741824u);
  EXPECT_EQ(values.mapSize, 536870912u);
  EXPECT_EQ(labels, (std::vector<std::string>{"DataSize: 6442450944", "MetadataSize: 1073741824",
                                              "MapSize: 536870912"}));
  EXPECT_EQ(registered, 1u) << "listed while open";
  EXPECT_EQ(GetWindowManager().GetWindowCount(), 0u) << "the window manager forgets a closed dialog";

  // The same query now gets another answer, with two of the three sizes left out.
  peer_.Reply(Match::kExact, kQuery, ControlReply::Ok().Field("Query", "Completed").Field("DataSize", "100"));
  ui::testing::ModalScript again;
  // Starts as true, so the final check fails if the callback does not run.
  bool mapSlice = true;
  EXPECT_EQ(RunDialog(host_, again, [&](DeviceStatisticsDialog& dialog) {
    mapSlice = dialog.GetPie()->FindSegment("MapSize") != nullptr;
  }, &values), ui::id::kOk);
  // The whole structure is taken from the second dialog, so the zeros below are its own and not
  // remains of the first run.
  EXPECT_EQ(values.dataSize, 100u);
  EXPECT_EQ(values.metadataSize, 0u);
  EXPECT_EQ(values.mapSize, 0u);
  EXPECT_FALSE(mapSlice) << "a size of 0 is no slice";
}

TEST_F(DeviceStatisticsDialogTest, ARefusalIsShownAndOpensNothing) {
  // The reply itself is a success; the refusal stands in the text of its Query field, which the
  // dialog has to examine.
  peer_.Reply(Match::kExact, kQuery, ControlReply::Ok().Field("Query", "Failed. The device is busy"));
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Press(1));
  DeviceStatisticsDialog dialog(host_, "dd4", "DDisk4");
  // -1 tells a dialog that did not open from one closed by a button, which returns the button's id
  // as in the test above.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(script.dialogs_shown().empty());
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  // The message is the console's own; the server's words go, unchanged, into the part that
  // expands.
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Device statistics Retrieval failed");
  EXPECT_EQ(script.task_dialogs_shown()[0].expanded_information, "Failed. The device is busy");
  EXPECT_EQ(GetWindowManager().GetWindowCount(), 0u);

  // A server that is gone: nothing opens and nothing is shown.
  peer_.Stop();
  // A new script, so that the message box of the first half is not counted here.
  ui::testing::ModalScript silent;
  DeviceStatisticsDialog lost(host_, "dd4", "DDisk4");
  EXPECT_EQ(lost.DoModal(), -1);
  EXPECT_TRUE(silent.task_dialogs_shown().empty());
  EXPECT_TRUE(silent.dialogs_shown().empty());
}

}  // namespace
