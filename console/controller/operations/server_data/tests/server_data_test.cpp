// Server data for the pages through the controller: a log downloaded from a whole node and
// continued, a device read again, a snapshot forest and an appliance's commands against the
// scripted peer (its record of what was sent).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/cluster_wizards.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/task_manager.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/controller/tests/scripted_appliance_test.h"
#include "console/controller/tests/scripted_server_test.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/cluster.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/model/snapshot.h"
#include "console/model/target.h"
#include "console/model/vsa_server.h"
#include "console/plugins/loader/process_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/connection/socket_profile.h"
#include "control_client/facade/facade.h"
#include "control_client/logs/logs_info.h"
#include "control_client/response.h"
#include "platform/os/file_system.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/messages.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ControlPeerOptions;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// Drives the controller's server-data operations from end to end and checks what they return and
// what they leave behind: files on disk, the model, view calls and the last reply. The first
// fixture works on log files and devices of a running node, the second feeds chosen replies
// through a scripted server, and the third does the same on an appliance's channel. Several
// operations also return true when they had nothing to do or the server refused, so the tests look
// at contents, sent lines and replies as well.
std::string Content(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The progress dialog of a session as the console's is driven: it lets the worker begin when it
// opens, keeps every percent the worker posts to it and closes when the session is done.
class RecordingProgressDialog : public TaskProgressDialog, private ui::Dialog {
 public:
  static constexpr int kTemplateId = 39011;
  // The comma expression registers the template before the base class is constructed with its id.
  // RegisterTemplate can run that early because it is static. The vector belongs to the caller and
  // must outlive the dialog.
  explicit RecordingProgressDialog(std::vector<int>* percents)
      : ui::Dialog((RegisterTemplate(), kTemplateId), nullptr), percents_(percents) {
    SetEndsByItself(true);
    OnMessage(kProgressMessage, [this](uintptr_t percent, intptr_t) {
      // The message carries the percent as an unsigned word. Going through the signed type first
      // keeps a negative value negative.
      percents_->push_back(static_cast<int>(static_cast<intptr_t>(percent)));
      return 0;
    });
    OnMessage(kFinishedMessage, [this](uintptr_t, intptr_t) {
      // Cleared before the dialog ends, so GetWindowHandle no longer hands out a window that is
      // closing.
      window_ = 0;
      EndDialog(0);
      return 0;
    });
  }
  int DoModal() override { return ui::Dialog::DoModal(); }
  void SetText(const std::string&) override {}
  ui::WindowHandle GetWindowHandle() const override { return window_; }

 private:
  static int RegisterTemplate() {
    ui::DialogTemplateRegistry::Instance().LoadXml(
        R"(<dialogs><dialog id="39011" width="120" height="30" caption="progress"/></dialogs>)");
    return kTemplateId;
  }
  bool OnInitDialog() override {
    ui::Dialog::OnInitDialog();
    // The handle is stored before the worker resumes. In the other order the worker's first
    // reports could find no window to go to.
    window_ = handle();
    GetTaskManager().GetCurrentSession()->ResumeWorker();
    return true;
  }

  std::vector<int>* percents_;
  // Atomic because the handle may be asked for on another thread than the one that opens and
  // closes the dialog.
  std::atomic<ui::WindowHandle> window_{0};
};

class NodeServerData : public LoggedInNodeTest {
 protected:
  // Reads the log list again on each call and returns the entry from that new list, so the size it
  // carries is the server's present one. A name that is not listed gives a null pointer.
  SharedPtr<LVLog> Listed(const std::string& name) {
    EXPECT_TRUE(controller_.RefreshLogFiles(host_));
    for (const SharedPtr<LVLog>& entry : connection_->GetLogsInfo()->Entries()) {
      if (entry->fileName == name) return entry;
    }
    return {};
  }
};

TEST_F(NodeServerData, ALogDownloadEqualsTheServersFileAndContinuesFromTheLocalCopy) {
  const std::string served = data_.path() + "/logs/service.log.1";
  std::string content;
  // Each line has 18 fixed bytes and one to four digits, which makes 42890 bytes in all.
  for (int line = 0; line < 2000; ++line) content += "line " + std::to_string(line) + " of the log\r\n";
  ASSERT_EQ(os::ReplaceFileContent(served, content), os::kErrorSuccess);
  const SharedPtr<LVLog> log = Listed("service.log.1");
  ASSERT_NE(log.Get(), nullptr);
  ASSERT_TRUE(controller_.DownloadServerLog(host_, log));
  // DownloadServerLog also returns true when it did nothing, for instance for a null entry. The
  // path and the content are what prove that a copy was written.
  ASSERT_FALSE(log->localPath.empty());
  EXPECT_EQ(Content(log->localPath), content);

  // The server's file grew: the second download asks from the copy's end on and appends.
  const std::string more = "a later line\r\n";
  ASSERT_EQ(os::ReplaceFileContent(served, content + more), os::kErrorSuccess);
  // The local size must still be the old one, 42890, since the next request starts at that offset.
  // Only the 14 new bytes are then left to fetch.
  EXPECT_EQ(log->GetLocalFileSize(), content.size());
  ASSERT_TRUE(controller_.DownloadServerLog(host_, log));
  EXPECT_EQ(Content(log->localPath), content + more);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

// The progress dialog follows the download piece by piece, always rising, up to the last piece.
TEST_F(NodeServerData, ALogDownloadReportsRisingProgressToItsSessionsDialog) {
  const std::string served = data_.path() + "/logs/service.log.1";
  // A piece is what one read of the socket brings, at most the console's reply buffer: on a
  // loaded machine the bytes wait in the socket and come in whole buffers. Six of them make at
  // least six pieces whatever the reads bring, so some report falls after the half.
  const std::string content(6 * SocketProfile::For(Profile::kConsole).replyBufferBytes, 'x');
  ASSERT_EQ(os::ReplaceFileContent(served, content), os::kErrorSuccess);
  const SharedPtr<LVLog> log = Listed("service.log.1");
  ASSERT_NE(log.Get(), nullptr);
  std::vector<int> percents;
  // The factory holds a reference to the local percents, so it may not stay installed after this
  // test.
  SetTaskProgressDialogFactory([&](int, ui::Window*) { return std::make_unique<RecordingProgressDialog>(&percents); });
  const bool downloaded = controller_.DownloadServerLog(host_, log);
  // The factory is removed before the first assertion on the download. A failing ASSERT returns at
  // once and would otherwise leave the factory behind for later tests.
  SetTaskProgressDialogFactory({});
  ASSERT_TRUE(downloaded);
  EXPECT_EQ(Content(log->localPath).size(), content.size());
  // Equal neighbours pass as well: two small pieces may round to the same percent.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // The pieces' own reports, between the session's start and its end.
  const auto within = std::count_if(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; });
  EXPECT_GE(within, 2) << "a report for each piece but the last";
  // The last piece holds at most a sixth of the file, so the report before it stands at about 83
  // percent or higher. With six full buffers the reports fall near 17, 33, 50, 67 and 83.
  EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 50 && p < 100; }));
}

// The log list read again (as every refresh of the server does) gives entries that know no
// local copy yet: a download continues the copy on disk all the same. A server file shorter
// than the copy (rotated since) is a new file: it replaces the copy.
TEST_F(NodeServerData, ALogListedAgainContinuesItsCopyAndAShorterFileReplacesIt) {
  const std::string served = data_.path() + "/logs/service.log.1";
  const std::string first = "first line\r\nsecond line\r\n";
  ASSERT_EQ(os::ReplaceFileContent(served, first), os::kErrorSuccess);
  ASSERT_TRUE(controller_.DownloadServerLog(host_, Listed("service.log.1")));

  const std::string more = "third line\r\n";
  // The copy holds 25 bytes and the file now 37. The copy is not longer than the file, so the
  // download goes on from offset 25.
  ASSERT_EQ(os::ReplaceFileContent(served, first + more), os::kErrorSuccess);
  SharedPtr<LVLog> log = Listed("service.log.1");
  ASSERT_NE(log.Get(), nullptr);
  ASSERT_TRUE(controller_.DownloadServerLog(host_, log));
  ASSERT_FALSE(log->localPath.empty());
  EXPECT_EQ(Content(log->localPath), first + more);
  // The second reply brought 12 bytes, while the whole file has 37.
  EXPECT_EQ(log->size, (first + more).size()) << "the file's size, not the bytes the reply brought";

  const std::string rotated = "new\r\n";
  ASSERT_EQ(os::ReplaceFileContent(served, rotated), os::kErrorSuccess);
  // The new entry lists 5 bytes against a copy of 37. A longer copy sets the offset back to 0 and
  // has the copy replaced.
  log = Listed("service.log.1");
  ASSERT_TRUE(controller_.DownloadServerLog(host_, log));
  ASSERT_FALSE(log->localPath.empty());
  EXPECT_EQ(Content(log->localPath), rotated);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

// An entry without a name asks for the current log, which the server names in its answer: each
// such download brings the whole file and replaces the copy, whatever copy there was.
TEST_F(NodeServerData, ALogWithoutANameReplacesTheCurrentLogsCopy) {
  // The second run meets the copy left by the first. If it were appended to, the copy would hold
  // the log twice and the prefix check below would fail.
  for (int run = 0; run < 2; ++run) {
    const SharedPtr<LVLog> log(new LVLog());
    ASSERT_TRUE(controller_.DownloadServerLog(host_, log));
    ASSERT_FALSE(log->localPath.empty()) << run;
    const std::string copy = Content(log->localPath);
    ASSERT_FALSE(copy.empty());
    // The service goes on logging: its file begins with the copy.
    EXPECT_EQ(Content(data_.path() + "/logs/service.log").rfind(copy, 0), 0u) << run;
  }
}

TEST_F(NodeServerData, ADeviceReadAgainRefreshesTheDetailsView) {
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  ASSERT_FALSE(connection_->GetDevices()->empty());
  const SharedPtr<Device> device = (*connection_->GetDevices())[0];
  // Counted after the full refresh, so page updates made by that refresh do not enter the
  // comparison.
  const std::size_t updates = views_.Count("Details.UpdatePages");
  EXPECT_TRUE(controller_.RefreshDeviceInfo(host_, device));
  EXPECT_EQ(views_.Count("Details.UpdatePages"), updates + 1);
  SharedPtr<Device> unknown(new Device());
  // The request identifies the device by this id alone. The refused reply makes RefreshDeviceInfo
  // return before it touches the model or the view, so the count below stays where it was.
  unknown->SetParameter("DeviceId", "no-such-device");
  EXPECT_FALSE(controller_.RefreshDeviceInfo(host_, unknown)) << "the server refuses it";
  EXPECT_EQ(views_.Count("Details.UpdatePages"), updates + 1);
}

// A clustered-storage wizard whose run ends with `button` having created `target` (none when
// empty) on `connection`.
class ScriptedStorageWizard : public ICreateClusteredStorageWizard {
 public:
  ScriptedStorageWizard(int button, SharedPtr<Connection> connection, std::string target)
      : button_(button), connection_(std::move(connection)), target_(std::move(target)) {}
  // Both setters ignore their argument: the connection that the wizard reports is the one given to
  // the constructor.
  void SetCluster(const SharedPtr<Cluster>&) override {}
  void SetConnection(const SharedPtr<Connection>&) override {}
  int DoModal() override { return button_; }
  bool GetCreatedTarget(int index, SharedPtr<Connection>* connection, std::string* targetName) const override {
    // An empty name stands for a run that created nothing. The output arguments are then left
    // untouched.
    if (index != 0 || target_.empty()) return false;
    *connection = connection_;
    *targetName = target_;
    return true;
  }

 private:
  int button_;
  SharedPtr<Connection> connection_;
  std::string target_;
};

// Hands out a new scripted wizard on each request, built from the public fields as they are at
// that moment. A test can therefore change the outcome between runs without installing the factory
// again. The other two wizards are not offered.
class ScriptedStorageWizards : public IClusterWizards {
 public:
  std::unique_ptr<IAddServerToClusterWizard> MakeAddServerToClusterWizard() override { return nullptr; }
  std::unique_ptr<ICreateClusterWizard> MakeCreateClusterWizard() override { return nullptr; }
  std::unique_ptr<ICreateClusteredStorageWizard> MakeCreateClusteredStorageWizard() override {
    return std::make_unique<ScriptedStorageWizard>(button, connection, target);
  }
  int button = ui::id::kOk;
  SharedPtr<Connection> connection;
  std::string target;
};

TEST_F(NodeServerData, AClusteredStorageTheWizardCreatedIsShownUnderItsCluster) {
  // A node that is not connected would make the run call ConnectToHost before the dialog opens;
  // setting the state keeps that step out of this test.
  GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const std::string target = node_->demo()->target_name;
  const SharedPtr<Target> served = connection_->FindTarget(target);
  ASSERT_NE(served.Get(), nullptr);
  // The name is taken now because the loop below empties the connection's target list before each
  // run.
  const std::string device = (*served->GetDevices())[0]->GetDeviceName();
  SharedPtr<Cluster> cluster(new Cluster("c1"));
  cluster->AddNode(connection_);
  ScriptedStorageWizards wizards;
  wizards.connection = connection_;
  controller_.SetClusterWizards(&wizards);
  struct Case {
    const char* name;
    int button;
    std::string target;
    std::size_t shown;
  };
  // Each case stops at a later step: at the dialog's result, at the wizard's missing target, at
  // the lookup after the refresh, and at the selection itself. The finishing case stands last, so
  // the expected counts hold even if calls add up over the whole test.
  const Case cases[] = {
      {"cancelled", ui::id::kCancel, target, 0},
      {"no target created", ui::id::kOk, "", 0},
      {"a target the server does not have", ui::id::kOk, "iqn.2026-12.local.lumivane:none", 0},
      {"finished", ui::id::kOk, target, 1},
  };
  const std::string selected = "SelectClusterDevice " + device;
  for (const Case& c : cases) {
    wizards.button = c.button;
    wizards.target = c.target;
    // The console's lists do not know the target the wizard made yet.
    connection_->SetTargets("<response/>");
    controller_.RunCreateClusteredStorageWizard(cluster, connection_);
    EXPECT_EQ(Calls(selected.c_str()), c.shown) << c.name;
  }
  // The controller was given the address of a local object, so it is taken back before that object
  // goes away.
  controller_.SetClusterWizards(nullptr);
}

// The scripted peer as the server of the pages' data.
using ScriptedServerData = ScriptedServerTest;

TEST_F(ScriptedServerData, AServerWithoutAnApplianceDownloadsNoApplianceLog) {
  SharedPtr<LVLog> log(new LVLog());
  log->fileName = "messages";
  // The number of lines sent so far is the baseline: the call must return before any request goes
  // out.
  const std::size_t lines = peer_.Lines().size();
  EXPECT_TRUE(controller_.DownloadApplianceLog(host_, log));
  EXPECT_EQ(peer_.Lines().size(), lines);
}

TEST_F(ScriptedServerData, ASnapshotTreeIsReplacedOnlyByAnAcceptedReply) {
  struct Case {
    const char* name;
    bool system;
    bool internal;
    ControlReply reply;
    bool replaced;
  };
  const Case cases[] = {
      {"neither flag", false, false, ControlReply::Ok(), true},
      {"both flags", true, true, ControlReply::Ok(), true},
      {"refused", false, true, RefusedReply("no such device"), false},
  };
  for (const Case& c : cases) {
    peer_.Reply(Match::kPrefix, "control", c.reply);
    SnapShotsTree* given = new SnapShotsTree();
    SharedPtr<SnapShotsTree> tree(given);
    // True in the refused case too, because the result tells only whether the request was
    // delivered. The refusal shows in the tree staying as it was.
    EXPECT_TRUE(controller_.GetSnapshotsInfo(host_, "dev1", "Duplane", tree, c.system, c.internal)) << c.name;
    // The new tree is allocated before Reset lets go of the given one, so the two addresses cannot
    // coincide. The old pointer may be dangling by now and is only compared, not followed.
    EXPECT_EQ(tree.Get() != given, c.replaced) << c.name;
    const std::string line = peer_.Lines().back();
    EXPECT_EQ(line.find("showSysSnapshots") != std::string::npos, c.system) << c.name << ": " << line;
    EXPECT_EQ(line.find("showIntSnapshots") != std::string::npos, c.internal) << c.name << ": " << line;
  }
}

// A server's name for its log that leads elsewhere is refused: nothing is written, and the
// download's reply says so without losing the server.
TEST_F(ScriptedServerData, ALogNameThatLeadsOutOfTheLogsFolderWritesNothing) {
  // The first two names climb out of the folder, one with each kind of separator. The third stays
  // below the folder but is a path all the same, and is refused like the others.
  for (const std::string name : {"../outside.log", "..\\outside.log", "sub/inside.log"}) {
    ControlReply reply = ControlReply::Ok();
    // Both lengths match the five bytes of the payload, so the name is the only reason for a
    // refusal.
    reply.Field("LogFilename", name).Field("LogSize", "5").Field("Length", "5");
    reply.payload = "bytes";
    peer_.Reply(Match::kPrefix, "getlog", reply);
    SharedPtr<LVLog> log(new LVLog());
    log->fileName = "service.log";
    EXPECT_TRUE(controller_.DownloadServerLog(host_, log)) << name;
    EXPECT_TRUE(log->localPath.empty()) << name;
    const SharedPtr<CLVResponse> kept = GetProcessManager().GetLastResponse();
    ASSERT_NE(kept.Get(), nullptr) << name;
    EXPECT_FALSE(kept->IsOK()) << name;
    // The word comes from the description that RunLogDownload writes into an accepted reply when
    // the receiver refused the name.
    EXPECT_NE(kept->GetDescription().find("path"), std::string::npos) << kept->GetDescription();
    EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), 0) << name << ": still connected";
  }
  std::vector<os::DirectoryEntry> written;
  // Lists the folder above the logs folder, where the two climbing names would have landed.
  // Appending the dots directly relies on the logs folder ending with a separator.
  os::ListFolder(GetConfigurationManager().GetLogsFolder() + "..", "*outside*", &written);
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

// Builds an accepted reply around the given snapshot elements. The second argument is put behind
// the closing root tag, outside the document proper.
ControlReply SnapshotList(const std::string& snapshots, const std::string& after) {
  ControlReply reply = ControlReply::Ok();
  reply.xmlBody = "<response><snapshots>" + snapshots + "</snapshots></response>" + after;
  return reply;
}

// Collects the names of the root snapshots only, in the tree's order; children are not visited.
std::vector<std::string> Names(const SnapShotsTree& tree) {
  std::vector<std::string> names;
  for (const SharedPtr<SnapShot>& root : tree.GetRoots()) names.push_back(root->GetName());
  return names;
}

TEST_F(ScriptedServerData, AnEmptyAttributeInASnapshotReplyKeepsEverySnapshot) {
  const std::string two = "<snapshot><id>1</id><name>first</name></snapshot>"
                          "<snapshot><id>2</id><name>second</name></snapshot>";
  struct Case {
    const char* name;
    ControlReply reply;
    std::vector<std::string> names;
  };
  // The first reply contains an empty attribute but parses, so it must be read whole. Cutting it
  // at that attribute would end the text at the word kind, before the first id, and both snapshots
  // would be lost.
  const Case cases[] = {
      {"an empty attribute in a reply that parses", SnapshotList(
           "<snapshot kind=\"\"><id>1</id><name>first</name></snapshot>"
           "<snapshot><id>2</id><name>second</name></snapshot>", ""), {"first", "second"}},
      {"no empty attribute", SnapshotList(two, ""), {"first", "second"}},
  };
  for (const Case& c : cases) {
    peer_.Reply(Match::kPrefix, "control", c.reply);
    // Starts out null: an accepted reply has to create the tree, not merely fill one that exists.
    SharedPtr<SnapShotsTree> tree;
    ASSERT_TRUE(controller_.GetSnapshotsInfo(host_, "dev1", "Duplane", tree, false, false)) << c.name;
    ASSERT_NE(tree.Get(), nullptr) << c.name;
    EXPECT_EQ(Names(*tree), c.names) << c.name;
  }
}

using ScriptedAppliance = ScriptedApplianceTest;

TEST_F(ScriptedAppliance, DiskCommandsGoOutAndLeaveTheirReplyWithTheProcessManager) {
  using Operation = bool (ConsoleFrontController::*)(const HostID&, const std::string&);
  struct Case {
    Operation operation;
    std::string line;
  };
  const Case cases[] = {
      {&ConsoleFrontController::FormatApplianceDrive, R"(vsa -cmd:volume -device:"vol1" -task:"format")"},
      {&ConsoleFrontController::CreateApplianceVolume, R"(vsa -cmd:volume -device:"disk2" -task:"create")"},
      {&ConsoleFrontController::MountApplianceDrive, R"(vsa -cmd:mount -device:"vol1")"},
      {&ConsoleFrontController::UnmountApplianceDrive, R"(vsa -cmd:unmount -device:"vol1")"},
  };
  for (const Case& c : cases) {
    // The device argument is derived from the expected line: disk2 for the create command, vol1
    // for the other three.
    const std::string device = c.line.find("disk2") != std::string::npos ? "disk2" : "vol1";
    // The exact match ties the refusal to the full command line, and the device in its text shows
    // that the kept reply answers this command.
    peer_->Reply(Match::kExact, c.line, RefusedReply("refused: " + device));
    // A refused command was still delivered, so the operation returns true and the refusal is
    // found only in the last reply.
    EXPECT_TRUE((controller_.*c.operation)(host_, device)) << c.line;
    EXPECT_EQ(peer_->Lines().back(), c.line);
    ASSERT_NE(GetProcessManager().GetLastResponse().Get(), nullptr);
    EXPECT_EQ(GetProcessManager().GetLastResponse()->GetDescription(), "refused: " + device) << c.line;
  }
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << "a refusal is the page's to show";
}

TEST_F(ScriptedAppliance, AnApplianceLogComesWholeOverItsChannel) {
  ControlReply reply = ControlReply::Ok();
  reply.Field("LogFilename", "messages").Field("LogSize", "12").Field("Length", "12");
  reply.payload = "appliance up";
  peer_->Reply(Match::kPrefix, "vsa -cmd:logfile", reply);
  SharedPtr<LVLog> log(new LVLog());
  log->fileName = "messages";
  ASSERT_TRUE(controller_.DownloadApplianceLog(host_, log));
  EXPECT_EQ(peer_->Lines().back(), R"(vsa -cmd:logfile -file:"messages")");
  ASSERT_FALSE(log->localPath.empty());
  EXPECT_EQ(Content(log->localPath), "appliance up");
  // The appliance kind given to the receiver marks the name of the copy, which tells it apart from
  // a server log's copy.
  EXPECT_NE(log->localPath.find("-vsa-"), std::string::npos) << log->localPath;
  // The peer answers with the same 12 bytes again. Without the replacing of the copy the file
  // would hold 24.
  ASSERT_TRUE(controller_.DownloadApplianceLog(host_, log));
  EXPECT_EQ(Content(log->localPath), "appliance up") << "the whole file again replaces the copy";
}

TEST_F(ScriptedAppliance, ARebootAsksFirstAndThenDisconnects) {
  // The answer is set up beforehand because RebootHost does not return until its question has been
  // answered.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  EXPECT_TRUE(controller_.RebootHost(host_));
  EXPECT_EQ(peer_->CountLines("vsa -cmd:reboot"), 0u) << "No sends nothing";
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  EXPECT_TRUE(controller_.RebootHost(host_));
  EXPECT_EQ(peer_->CountLines("vsa -cmd:reboot"), 1u);
  EXPECT_NE(connection_->GetState(), Connection::kConnected);
  // No answer is prepared for this call: the state is checked before the question, so no dialog
  // should open.
  EXPECT_TRUE(controller_.RebootHost(host_)) << "a server not connected";
  EXPECT_EQ(peer_->CountLines("vsa -cmd:reboot"), 1u);
  GetConnectionsStorage().RemoveConnection(host_);
  // Differs from the call above in its result: a host unknown to the storage is a failure, one
  // merely disconnected is not.
  EXPECT_FALSE(controller_.RebootHost(host_)) << "no connection";
}

TEST_F(ScriptedAppliance, ALostDiskCommandIsToldOnce) {
  // The peer drops the connection at the mount command instead of answering it, so the command
  // fails in delivery and not by a refusal.
  peer_->CloseAt(Match::kPrefix, "vsa -cmd:mount", 1);
  EXPECT_FALSE(controller_.MountApplianceDrive(host_, "vol1"));
  // One dialog in all: SendApplianceDriveCommand passes on the result of Delivered and shows no
  // message of its own.
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u);
}

}  // namespace
