// The snapshot manager in a real window under the offscreen platform over a live mirror of two
// storage nodes on loopback (tests/support MirrorNodes), the console logged in to node 1 with
// the shipped plug-in descriptions loaded: snapshots made through the window with and without a
// name and description are read back from the node, deleted, and mounted as a LUN of the device's target that
// libiscsi reads with the data of the snapshot's time; a read-only device refuses to create one.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "build_tree_paths.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/snapshots/snapshot_description_dialog.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/dialogs/snapshots/snapshot_record.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/snapshot.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace {

using test_support::MirrorNodes;
using test_support::StorageNodes;

// The nodes share one control port, so only the address tells them apart.
HostID NodeHost(size_t n) { return HostID(StorageNodes::AddressOf(n), std::to_string(StorageNodes::kControlPort)); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets a mirror of its own, with the device synchronized and looked up through the
// console's model. script_ answers the modal dialogs in place of a user, so an answer has to be
// queued before the call that opens its dialog. The tests drive the window through RunManager and
// compare what it shows with what SnapshotsAt reads from a node.
class SnapshotManagerOnMirror : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  // An ASSERT that fails here skips the test body, but gtest still runs TearDown, which can
  // therefore meet a setup that stopped half way.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(16, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error)) << error << Logs();
    GetPluginsManager().SetFrontController(&controller_);
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
    LumivaneFacade::Initialise(Profile::kConsole);
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(NodeHost(1), &reply, "root", Password(1)), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    // The login above goes straight through the facade, so the connection is entered in the
    // storage and marked connected by hand before the controller refreshes its devices.
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(NodeHost(1), {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(NodeHost(1), Connection::kConnected, "", "");
    SetFrontController(&controller_);
    controller_.RefreshTargetsAndDevices(NodeHost(1));
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(NodeHost(1));
    device_ = connection->FindDevice(MirrorNodes::kDeviceName);
    ASSERT_NE(device_.Get(), nullptr) << "the console lists the mirrored device";
  }
  // The controller is unhooked from both global places here because controller_ is a member of the
  // fixture and dies with it, while those places live on for the next test.
  void TearDown() override {
    SetFrontController(nullptr);
    GetPluginsManager().UnloadAll();
    GetPluginsManager().SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(NodeHost(1));
    LumivaneFacade::Shutdown();
  }

  // Takes the first line of the file in the node's data folder, read afresh at each call. A file
  // that cannot be opened gives an empty string.
  std::string Password(size_t n) {
    std::ifstream file(mirror_.nodes().node(n).data_folder + "/control_password");
    std::string password;
    std::getline(file, password);
    return password;
  }
  // Gathers what a failure needs to be understood: the messages and dialogs shown so far and the
  // end of each node's log. Streamed into an assertion it is evaluated only when that assertion
  // fails.
  std::string Logs() {
    std::string logs;
    for (const auto& shown : script_.task_dialogs_shown()) logs += "\nshown: " + shown.content + " | " + shown.expanded_information;
    for (int id : script_.dialogs_shown()) logs += "\ndialog " + std::to_string(id);
    for (size_t n = 1; n <= mirror_.count(); ++n) logs += "\nnode " + std::to_string(n) + ":\n" + mirror_.LogTail(n, 6000);
    return logs;
  }
  // Asks node n itself, past the console's model, so a test can tell what the node holds from what
  // the window shows.
  std::string SnapshotsAt(size_t n) {
    return mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " -GetSnapshotsList:\"\"");
  }

  // Runs the manager for node 1's device; `act` works on it while it shows, then it is closed.
  void RunManager(const std::function<void(SnapShotManagerDialog&)>& act, bool readOnly = false) {
    // Queued first because DoModal below returns only after the dialog has ended. An ASSERT that
    // fails inside act leaves only act, so the manager is still closed here and the test does not
    // hang in it.
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto& manager = dynamic_cast<SnapShotManagerDialog&>(shown);
      act(manager);
      if (manager.IsCreated()) manager.EndDialog(ui::id::kCancel);
    });
    SnapShotManagerDialog(NodeHost(1), device_->GetDeviceId(), device_->GetDeviceName(), 11121, readOnly).DoModal();
  }
  // The description dialog's answer: the texts typed, Create pressed.
  void AnswerDescription(const std::string& name, const std::string& description, bool screenshot = false) {
    // The texts are captured by value: the answer runs when the dialog opens, after this function
    // has returned and its arguments are gone.
    script_.AnswerDialog([=](ui::Dialog& shown) {
      shown.SetDlgItemText(SnapShotDescriptionDialog::kNameEdit, name);
      shown.SetDlgItemText(SnapShotDescriptionDialog::kDescriptionEdit, description);
      if (screenshot) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(shown, ui::testing::ScreenshotPath("dialogs", "snapshot_description")));
      }
      shown.Send(ui::msg::kCommand, ui::MakeParam(SnapShotDescriptionDialog::kCreateButton, 0));
    });
    // Pressing Create starts the command, which shows a wait dialog of its own, so the answer to
    // that one is queued right behind.
    LetWaitRun();
  }
  // The wait dialog of the next command runs until its command returns.
  void LetWaitRun() { script_.AnswerDialog([](ui::Dialog&) {}); }
  // Refreshes the window until no snapshot is being created, deleted or mounted (the node's
  // tasks run on their own), for a minute at most: a count of refreshes ran out under load
  // before the node's background deletion had ended.
  static bool SettleRefreshes(SnapShotManagerDialog& manager, const std::function<bool()>& done = {}) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < give_up) {
      manager.RefreshSnapshots();
      // done is asked only when all three flags are clear, and without one the clear flags are
      // enough. The delete test passes one that waits for a single name to be left, as it needs
      // the list itself to have changed.
      if (!manager.IsCreating() && !manager.IsDeleting() && !manager.IsMounting() && (!done || done())) return true;
    }
    return false;
  }
  // Lists the stored names of the root snapshots only, in the model's order; an unnamed snapshot
  // gives an empty string. Before a list has been read the result is empty.
  static std::vector<std::string> Names(const SnapShotManagerDialog& manager) {
    std::vector<std::string> names;
    if (manager.GetSnapshots().Get() == nullptr) return names;
    for (const SharedPtr<SnapShot>& s : manager.GetSnapshots()->GetRoots()) names.push_back(s->GetName());
    return names;
  }
  // Compares with the name the record shows, which for an unnamed snapshot is not the empty string
  // Names gives. Device rows are passed over, the first match wins, and -1 means no such row.
  static int RowOf(SnapShotManagerDialog& manager, const std::string& name) {
    for (int row = 0; row < manager.GetTree()->GetRowCount(); ++row) {
      const SnapshotRecord* record = manager.RecordAt(row);
      if (record != nullptr && !record->IsDeviceRow() && record->GetName() == name) return row;
    }
    return -1;
  }
  // Selection and focus are set together, so both point at the same row when a command is executed
  // next.
  static void Focus(SnapShotManagerDialog& manager, int row) {
    manager.GetTree()->SelectRow(row);
    manager.GetTree()->SetFocusedRow(row);
  }

  // Declared first and so destroyed last: the nodes outlast the controller, the device and the
  // script.
  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
  ConsoleFrontController controller_;
  SharedPtr<Device> device_;
  ui::testing::ModalScript script_;
};

TEST_F(SnapshotManagerOnMirror, SnapshotsMadeWithAndWithoutTextsAreTheNodesAndGoWhenDeleted) {
  RunManager([&](SnapShotManagerDialog& manager) {
    ASSERT_TRUE(manager.CanExecute(SnapShotManagerDialog::kCreateCommand)) << Logs();
    // The name holds characters that XML reserves, so a step that failed to escape or unescape
    // them would bring back a different name.
    AnswerDescription("first <one> & co", "made by the test", true);
    manager.ExecuteCommand(SnapShotManagerDialog::kCreateCommand);
    ASSERT_TRUE(SettleRefreshes(manager)) << Logs();
    // An empty name and description go without either.
    AnswerDescription("", "");
    manager.ExecuteCommand(SnapShotManagerDialog::kCreateCommand);
    ASSERT_TRUE(SettleRefreshes(manager)) << Logs();
    const std::vector<std::string> names = Names(manager);
    ASSERT_EQ(names.size(), 2u) << SnapshotsAt(1) << Logs();
    EXPECT_EQ(names[0], "first <one> & co");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(manager.GetSnapshots()->GetRoots()[0]->GetDescription(), "made by the test");
    EXPECT_TRUE(Has(SnapshotsAt(1), "name=first <one> & co")) << SnapshotsAt(1);
    EXPECT_TRUE(Has(SnapshotsAt(2), "name=first <one> & co")) << "the partner holds it too: " << SnapshotsAt(2);
    // The unnamed one shows its number.
    const uint32_t unnamed = manager.GetSnapshots()->GetRoots()[1]->GetId();
    // A snapshot with id 7 is looked for as "Snapshot #7"; only the shown name has the number, the
    // stored one stays empty as checked above.
    EXPECT_GE(RowOf(manager, "Snapshot #" + std::to_string(unnamed)), 0);
    Focus(manager, RowOf(manager, "first <one> & co"));
    EXPECT_TRUE(ui::testing::SaveScreenshot(manager, ui::testing::ScreenshotPath("dialogs", "snapshot_manager")));

    // Deleting first asks for confirmation and then runs its command under a wait dialog, so both
    // answers are queued before the command.
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    LetWaitRun();
    manager.ExecuteCommand(SnapShotManagerDialog::kDeleteCommand);
    // The node deletes it in the background.
    ASSERT_TRUE(SettleRefreshes(manager, [&] { return Names(manager).size() == 1; })) << SnapshotsAt(1) << Logs();
    // One empty string, not an empty list: the unnamed snapshot is the one left.
    EXPECT_EQ(Names(manager), std::vector<std::string>{""}) << SnapshotsAt(1);
    EXPECT_FALSE(Has(SnapshotsAt(1), "name=first")) << SnapshotsAt(1);
  });
  // Zero means each queued answer was used, so the description dialogs, the confirmation and the
  // wait dialogs all did appear.
  EXPECT_EQ(script_.unanswered(), 0);
}

// Two snapshots take the names that follow the count of 2, so a proposal made from the count alone
// would clash with one of them.
TEST_F(SnapshotManagerOnMirror, TheNextProposalPassesTheNamesTheNodeHas) {
  RunManager([&](SnapShotManagerDialog& manager) {
    for (const char* name : {"Snapshot #3", "Snapshot #4"}) {
      AnswerDescription(name, "");
      manager.ExecuteCommand(SnapShotManagerDialog::kCreateCommand);
      ASSERT_TRUE(SettleRefreshes(manager)) << Logs();
    }
    ASSERT_EQ(Names(manager), (std::vector<std::string>{"Snapshot #3", "Snapshot #4"})) << SnapshotsAt(1);
    std::string proposed;
    script_.AnswerDialog([&](ui::Dialog& shown) {
      // Read before the edit is overwritten below, as the proposal exists only in this field.
      proposed = shown.GetDlgItemText(SnapShotDescriptionDialog::kNameEdit);
      // A name the device has already keeps the dialog open with the message.
      script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
      shown.SetDlgItemText(SnapShotDescriptionDialog::kNameEdit, "Snapshot #4");
      // The message about the name opens while this Send is running, so its answer had to be
      // queued beforehand.
      shown.Send(ui::msg::kCommand, ui::MakeParam(SnapShotDescriptionDialog::kCreateButton, 0));
      EXPECT_TRUE(shown.IsCreated()) << "the dialog stays";
      // The refused name left the dialog open, and without this DoModal below would not return.
      shown.EndDialog(ui::id::kCancel);
    });
    // The dialog is opened directly and cancelled, so no further snapshot is made. With 2 passed
    // in and #3 and #4 taken, #5 is the first free name.
    SnapShotDescriptionDialog(manager.GetSnapshots(), 2, &manager).DoModal();
    EXPECT_EQ(proposed, "Snapshot #5");
    // Has to stop the test when nothing was shown, because back() on an empty list is undefined.
    ASSERT_FALSE(script_.task_dialogs_shown().empty());
    EXPECT_EQ(script_.task_dialogs_shown().back().content,
              "Snapshot name is not unique! Please correct the snapshot name.");
  });
}

// Writes one pattern, takes a snapshot, writes a second pattern over it and mounts the snapshot.
// The old pattern must then come from the mounted LUN and the new one from the device.
TEST_F(SnapshotManagerOnMirror, AMountedSnapshotIsATargetWhoseLunReadsTheOldData) {
  // The device's first blocks before the snapshot, then written over after it.
  storage_service::e2e::IscsiSession client;
  std::string error;
  ASSERT_TRUE(client.Connect(StorageNodes::kIscsiPort, MirrorNodes::TargetOf(1), "iqn.2026-12.local.writer", &error,
                             nullptr, StorageNodes::AddressOf(1)))
      << error;
  // The two values are bitwise complements, so a block of one pattern cannot pass for the other in
  // any byte.
  const std::vector<uint8_t> before(4096, 0x5A), after(4096, 0xA5);
  ASSERT_TRUE(client.Write(0, before));
  // Flushed before the manager opens, so the first pattern is on the device when the snapshot is
  // taken.
  ASSERT_TRUE(client.SynchronizeCache());
  RunManager([&](SnapShotManagerDialog& manager) {
    AnswerDescription("to mount", "");
    manager.ExecuteCommand(SnapShotManagerDialog::kCreateCommand);
    ASSERT_TRUE(SettleRefreshes(manager)) << Logs();
    // Written only after the refreshes have settled: an overwrite while the snapshot was still
    // being created could end up in it and spoil the comparison.
    ASSERT_TRUE(client.Write(0, after));
    ASSERT_TRUE(client.SynchronizeCache());
    const int row = RowOf(manager, "to mount");
    // RowOf gives -1 for a missing snapshot, and focusing that row would make the mount check
    // below fail for a misleading reason.
    ASSERT_GE(row, 0) << SnapshotsAt(1);
    Focus(manager, row);
    ASSERT_TRUE(manager.CanExecute(SnapShotManagerDialog::kMountCommand));
    // Mounting asks nothing first, so the wait dialog is the only answer needed.
    LetWaitRun();
    manager.ExecuteCommand(SnapShotManagerDialog::kMountCommand);
  });
  EXPECT_EQ(script_.unanswered(), 0) << Logs();
  // The node serves the snapshot as the next LUN of the device's own target: it reads the data
  // of the snapshot's time.
  storage_service::e2e::IscsiSession reader;
  ASSERT_TRUE(reader.Connect(StorageNodes::kIscsiPort, MirrorNodes::TargetOf(1), "iqn.2026-12.local.reader", &error,
                             nullptr, StorageNodes::AddressOf(1)))
      << error << Logs();
  // This session alone moves to LUN 1; client stays on the LUN it wrote to, so the two reads below
  // come from different LUNs of one target.
  reader.UseLun(1);
  std::vector<uint8_t> read;
  ASSERT_TRUE(reader.Read(0, 4096, &read)) << Logs();
  EXPECT_TRUE(read == before);
  ASSERT_TRUE(client.Read(0, 4096, &read));
  EXPECT_TRUE(read == after) << "the device itself goes on";
}

TEST_F(SnapshotManagerOnMirror, AKilledNodeEmptiesTheTreeAndTheRestartedNodeShowsItsSnapshotsAgain) {
  RunManager([&](SnapShotManagerDialog& manager) {
    AnswerDescription("kept", "across a restart");
    manager.ExecuteCommand(SnapShotManagerDialog::kCreateCommand);
    ASSERT_TRUE(SettleRefreshes(manager)) << Logs();
    ASSERT_EQ(Names(manager), std::vector<std::string>{"kept"}) << SnapshotsAt(1);
    // The node dies under the window: the refresh finds the server lost and shows nothing.
    mirror_.nodes().Kill(1);
    manager.RefreshSnapshots();
    manager.RefreshSnapshots();
    EXPECT_EQ(manager.GetTree()->GetRowCount(), 0);
    // The lost connection stays in the storage and only its state changes, so it can be looked up
    // here and marked connected again later.
    EXPECT_NE(GetConnectionsStorage().FindConnection(NodeHost(1))->GetState(), Connection::kConnected);
    EXPECT_FALSE(manager.CanExecute(SnapShotManagerDialog::kDeleteCommand) && manager.GetTree()->GetRowCount() > 0);
    // Back and logged in again: the node's snapshot is shown as it kept it.
    std::string error;
    ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
    CLVResponse reply;
    // The restarted node needs a new login, and as in SetUp the facade's login is followed by
    // setting the connection's state by hand.
    ASSERT_EQ(LumivaneFacade::Login(NodeHost(1), &reply, "root", Password(1)), 0);
    GetConnectionsStorage().SetConnectionState(NodeHost(1), Connection::kConnected, "", "");
    // Clear flags are not enough here, since the tree was empty a moment ago; the loop goes on
    // until a name has come back.
    ASSERT_TRUE(SettleRefreshes(manager, [&] { return !Names(manager).empty(); })) << Logs();
    EXPECT_EQ(Names(manager), std::vector<std::string>{"kept"});
    EXPECT_EQ(manager.GetSnapshots()->GetRoots()[0]->GetDescription(), "across a restart");
  });
}

TEST_F(SnapshotManagerOnMirror, AReadOnlyDeviceRefusesToCreateASnapshot) {
  // Queued ahead of the manager's own answer although the manager opens first: message answers and
  // dialog answers are kept apart, so the order between the two kinds does not matter.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  RunManager(
      [&](SnapShotManagerDialog& manager) {
        EXPECT_TRUE(manager.IsReadOnly());
        // Executed without asking CanExecute, so the refusal comes from the command itself.
        manager.ExecuteCommand(SnapShotManagerDialog::kCreateCommand);
      },
      true);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content,
            "Snapshot Creation is not supported by current Device Operation Mode");
  // Only the manager's own template id is listed, so neither the description dialog nor a wait
  // dialog was opened.
  EXPECT_EQ(script_.dialogs_shown(), std::vector<int>{SnapShotManagerDialog::kTemplateId}) << "no question";
  // The node's list without a single "id=" shows that the refusal came before anything was created
  // there.
  EXPECT_FALSE(Has(SnapshotsAt(1), "id=")) << SnapshotsAt(1);
}

}  // namespace
