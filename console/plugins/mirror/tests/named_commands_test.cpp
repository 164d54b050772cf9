// The named commands of the context menus' callback ids, run through the mirrored-device
// plug-in's extension against the storage service's own handlers behind the scripted peer,
// which answers the devices' lines and records them; the dialogs answered as a user would.
#include <gtest/gtest.h>

#include "build_tree_paths.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/dialogs/devices/create_management_device.h"
#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/dialogs/replication/synchronize_dialog.h"
#include "console/dialogs/snapshots/device_statistics_dialog.h"
#include "console/dialogs/snapshots/snapshot_description_dialog.h"
#include "console/dialogs/snapshots/snapshot_dialog_templates.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugin_descriptions.h"
#include "console/plugins/menus/context_menu_description.h"
#include "console/plugins/mirror/full_synchronisation.h"
#include "console/plugins/mirror/named_commands.h"
#include "console/plugins/mirror/tests/descriptions_over_peer.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/window/messages.h"

namespace {

namespace HA = GenericPluginExtensions::HA;
using Match = test_support::ScriptedControlPeer::Match;
using storage_service::control::ControlReply;

// The marker the source list puts straight after the target name of an asynchronous partner, with
// no space between: "iqn.p2" is offered as "iqn.p2(Asynchronous)".
constexpr char kAsynchronous[] = "(Asynchronous)";

// Adds to the base fixture what a named command needs: a front controller that is reachable
// globally, devices built by hand, and helpers that queue the answers to dialogs before a command
// runs and count the lines the peer recorded after it. Answers must be queued before Run, because
// the dialogs open inside that call.
class NamedMenuCommands : public DescriptionsOverPeer {
 protected:
  // The commands reach the server's data (snapshots, refreshes) through the running controller.
  void SetUp() override {
    // The base comes first: it logs in, fills the connections store and loads the plug-ins, so the
    // controller becomes global only over a console that is set up.
    DescriptionsOverPeer::SetUp();
    SetFrontController(&controller_);
  }
  void TearDown() override {
    // The global pointer goes first. It points at a member of this fixture, so leaving it set
    // would let later code reach a destroyed controller, and the base tear-down then removes the
    // connection that controller works on.
    SetFrontController(nullptr);
    DescriptionsOverPeer::TearDown();
  }
  // Builds a device without asking the server. The module id gives its kind; every device made
  // here has the id "dev1", which is why the expected lines all start with "control dev1".
  static SharedPtr<Device> DeviceOf(unsigned module, const char* moduleText,
                                    std::vector<std::pair<std::string, std::string>> parameters = {}) {
    SharedPtr<DeviceInfo> type(new DeviceInfo("dev", 0, "Kind", moduleText, {}, "dev", false));
    type->SetModuleId(module);
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceId", "dev1");
    device->SetParameter("DeviceName", "disk1");
    device->SetParameter("TargetName", "iqn.own");
    // These follow the three defaults, so a test can replace the name or target by passing the
    // same key.
    for (const auto& [name, value] : parameters) device->SetParameter(name, value);
    device->SetDeviceType(type);
    return device;
  }
  // Runs the name through the plug-in's extension; whether it was handled.
  bool Run(const std::string& name, Device& device) {
    // The lookup uses the mirrored device's module id whatever kind the device is, so one
    // extension has to tell the kinds apart by the device itself.
    IPlugin* plugin = GetPluginsManager().FindPluginByModuleID(11121);
    EXPECT_NE(plugin, nullptr);
    // Starts as null so that a plug-in without the extension shows up as a failed expectation and
    // a false result, not as a call through a wild pointer.
    IPluginGenericExtension* extension = nullptr;
    if (plugin != nullptr) plugin->GetGenericExtension(&extension);
    EXPECT_NE(extension, nullptr);
    // A command that leaves the flag alone counts as not handled, which is what the cases with no
    // dialog rely on.
    bool handled = false;
    if (extension != nullptr) extension->RunNamedCommand(name, host_, &device, handled);
    return handled;
  }
  // Queues `count` answers that press nothing, for wait dialogs that end when their work is done.
  // They are marked as ones that may not come, so `count` is an upper limit: a command that stops
  // after its first step may leave the second unused.
  void LetWaitsRun(int count) {
    for (int i = 0; i < count; ++i) script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);
  }
  // Answers the source choice with the entry `index` and records what it offered.
  void ChooseSource(int index, std::vector<std::string>& offered, int& preselected) {
    // The answer runs later, inside Run, so `offered` and `preselected` are held by reference and
    // must outlive that call, while `index` is copied because this function has returned by then.
    // Entries are appended, so a caller that uses the vector twice clears it in between.
    script_.AnswerDialog([&offered, &preselected, index](ui::Dialog& dialog) {
      auto* list = dialog.GetControl<ui::ComboBox>(SynchronizeDialog::kEntries);
      for (int i = 0; list != nullptr && i < list->GetCount(); ++i) offered.push_back(list->GetLBText(i));
      // Read before the selection is changed below, so this is the dialog's own proposal; -1 also
      // stands for a dialog without the list.
      preselected = list != nullptr ? list->GetCurSel() : -1;
      if (list != nullptr) list->SetCurSel(index);
      dialog.PressButton(ui::id::kOk);
    });
  }
  // The texts of the task dialog shown `index`-th.
  std::string Shown(size_t index) const {
    // The three texts are joined by "|", so one search covers them all. An index past the end
    // gives an empty text, which fails the search instead of reading beyond the vector.
    const auto& shown = script_.task_dialogs_shown();
    return index < shown.size() ? shown[index].main_instruction + "|" + shown[index].content + "|" + shown[index].expanded_information
                               : "";
  }
  // Counts by prefix and over the whole test, so a second run in the same test adds to the first
  // one's count. "control dev1 -Restore" takes in both the partner and the current node form.
  size_t Sent(const std::string& prefix) const { return service_.peer->CountLines(prefix); }
  // Compares whole lines, for commands whose short form is also the beginning of a longer one.
  size_t SentExactly(const std::string& line) const {
    const std::vector<std::string> lines = service_.peer->Lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // Covers everything sent to the device, reads included. Equal counts before and after a command
  // show that it did not even query the device.
  size_t SentToDevice() const { return Sent("control dev1"); }
};

// Runs each name on devices of several kinds and checks which dialog opens, if one does, and
// whether the snapshot manager is read-only. For kinds 11117 and 11121 that follows from
// CurrentMode: 4, 5 and "6x" give a read-only manager, 2 or no mode a writable one, so text after
// the number does not matter. Kind 11125 stays writable even with mode 4.
TEST_F(NamedMenuCommands, EachKindOpensItsDialogsByNameInAnyCase) {
  const struct {
    unsigned module;
    const char* name;
    std::vector<std::pair<std::string, std::string>> parameters;
    int dialog;  // 0: none opens, nothing is handled
    bool readOnly;
  } cases[] = {
      {11111, "RUNreplicationMANAGER", {}, kReplicationManagerTemplate, false},
      {11111, "runsnapshotmanager", {}, 0, false},
      {11115, "runReplicationManager", {}, kReplicationManagerTemplate, false},
      {11117, "RunSnapshotManager", {{"CurrentMode", "4"}}, SnapShotManagerDialog::kTemplateId, true},
      {11117, "runsnapshotmanager", {{"CurrentMode", "6x"}}, SnapShotManagerDialog::kTemplateId, true},
      {11117, "runsnapshotmanager", {{"CurrentMode", "2"}}, SnapShotManagerDialog::kTemplateId, false},
      {11117, "runsnapshotmanager", {}, SnapShotManagerDialog::kTemplateId, false},
      {11117, "runReplicationManager", {}, 0, false},
      {11122, "rundevicestatistics", {}, DeviceStatisticsDialog::kTemplateId, false},
      {11125, "runsnapshotmanager", {{"CurrentMode", "4"}}, SnapShotManagerDialog::kTemplateId, false},
      {11126, "runReplicationManager", {}, kReplicationManagerTemplate, false},
      {11121, "RUNSWITCHPARTNER", {}, kReplicationManagerTemplate, false},
      {11121, "addreplica", {}, kReplicationManagerTemplate, false},
      {11124, "runsnapshotmanager", {}, SnapShotManagerDialog::kTemplateId, false},
      {11121, "runsnapshotmanager", {{"CurrentMode", "5"}}, SnapShotManagerDialog::kTemplateId, true},
      {11121, "runinterfacemanager", {}, kReplicationInterfacesTemplate, false},
      {11121, "runReplicationManager", {}, 0, false},
      {4242, "runReplicationManager", {}, 0, false},
  };
  // The statistics dialog opens once the server answered its query.
  service_.peer->Reply(Match::kExact, R"(control dev1 -GetStatistic:"")", ControlReply::Ok().Field("Query", "Completed").Field("DataSize", "4096"));
  for (const auto& c : cases) {
    // A script for each case, so the lists of shown dialogs start empty and can be compared whole.
    ui::testing::ModalScript script;
    bool readOnly = false;
    unsigned module = 0;
    // The replication manager, opened for a device its server does not list, ends at once with
    // its error; the other dialogs show.
    const bool manager = c.dialog == kReplicationManagerTemplate;
    if (manager) {
      script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    } else if (c.dialog != 0) {
      script.AnswerDialog([&](ui::Dialog& dialog) {
        // Just the snapshot manager tells its mode and kind. For the other dialogs both variables
        // keep their initial values, which is what the table expects of them.
        if (auto* snapshots = dynamic_cast<SnapShotManagerDialog*>(&dialog)) {
          readOnly = snapshots->IsReadOnly();
          module = snapshots->GetKind();
        }
        // Leaving by Cancel keeps the dialog from acting on the device, which the check of the
        // sent lines at the end depends on.
        dialog.EndDialog(ui::id::kCancel);
      });
    }
    const SharedPtr<Device> device = DeviceOf(c.module, "Kind", c.parameters);
    // The snapshot manager opens for a device its server's connection holds.
    connection_->SetDevices("<response/>");
    // Since all cases share one device id, the list was emptied above; otherwise a device added by
    // an earlier case would be found here. The replication manager's device stays out, which
    // brings about its "could not be found" error.
    if (c.dialog == SnapShotManagerDialog::kTemplateId) connection_->AddDevice(device);
    // Handled means that the command was known for this kind, not that it succeeded: the
    // replication manager counts as handled although it ends with an error.
    EXPECT_EQ(Run(c.name, *device), c.dialog != 0) << c.module << " " << c.name;
    if (manager) {
      ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << c.module << " " << c.name;
      EXPECT_EQ(script.task_dialogs_shown()[0].content, "Device could not be found.") << c.module << " " << c.name;
      // No ordinary dialog was shown in this case, so the checks below do not apply to it.
      continue;
    }
    EXPECT_EQ(script.dialogs_shown(), c.dialog != 0 ? std::vector<int>{c.dialog} : std::vector<int>{})
        << c.module << " " << c.name;
    EXPECT_EQ(readOnly, c.readOnly) << c.module << " " << c.name;
    if (c.dialog == SnapShotManagerDialog::kTemplateId) {
      EXPECT_EQ(module, c.module) << "the device's own kind: " << c.name;
    }
  }
  // Opening the dialogs changes nothing on the device: the interfaces dialog reads its
  // information, the statistics dialog its statistics, each snapshot manager its list of
  // snapshots.
  EXPECT_EQ(Sent("control dev1 -GetDeviceInfo:\"\""), 1u);
  // One case opens the statistics dialog, so one query is expected; a second would mean that
  // another dialog asks for them too.
  EXPECT_EQ(Sent("control dev1 -GetStatistic:\"\""), 1u);
  for (const std::string& line : service_.peer->Lines()) {
    // The peer also records lines that are not for the device, such as the login's and the lists';
    // they are passed over.
    if (line.rfind("control dev1", 0) != 0) continue;
    EXPECT_TRUE(line.find("-GetDeviceInfo:") != std::string::npos || line.find("-GetStatistic:") != std::string::npos ||
                line.find("Snapshot") != std::string::npos || line.find("-GetSnapshots:") != std::string::npos)
        << line;
  }
}

// Checks that an empty field leaves its parameter out of the line altogether: "snap1" with no
// description sends -SnapshotName alone, and two empty fields send the bare -CreateSnapshot.
TEST_F(NamedMenuCommands, ASnapshotOfADeduplicatedDiskSendsOnlyTheTextsGiven) {
  const SharedPtr<Device> device = DeviceOf(11122, "DDDisk");
  const struct {
    const char* name;
    const char* description;
    const char* line;
  } cases[] = {
      {"snap1", "", R"(control dev1 -CreateSnapshot:"" -SnapshotName:"snap1")"},
      {"snap2", "before the upgrade",
       R"(control dev1 -CreateSnapshot:"" -SnapshotName:"snap2" -SnapshotDescription:"before the upgrade")"},
      {"", "", R"(control dev1 -CreateSnapshot:"")"},
  };
  for (const auto& c : cases) {
    service_.peer->Reply(Match::kExact, c.line, ControlReply::Ok());
    // This answer is queued before the wait's, in the order in which the dialogs open: the
    // question for the texts first, then the wait while the command is sent.
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      dialog.SetDlgItemText(SnapShotDescriptionDialog::kNameEdit, c.name);
      dialog.SetDlgItemText(SnapShotDescriptionDialog::kDescriptionEdit, c.description);
      dialog.Send(ui::msg::kCommand, ui::MakeParam(SnapShotDescriptionDialog::kCreateButton, 0));
    });
    LetWaitsRun(1);
    EXPECT_TRUE(Run("TakeSnapshot", *device)) << c.line;
    // The whole line has to match. The third case's line is the beginning of the other two, so a
    // count by prefix would give 3 here instead of 1.
    EXPECT_EQ(SentExactly(c.line), 1u) << c.line;
  }
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

TEST_F(NamedMenuCommands, ACancelledOrRefusedSnapshotOfADeduplicatedDisk) {
  const SharedPtr<Device> device = DeviceOf(11122, "DDDisk");
  // Cancelled: handled, nothing sent.
  script_.AnswerDialog([](ui::Dialog& dialog) { dialog.EndDialog(ui::id::kCancel); });
  // A cancel still counts as handled, unlike the refusal below, which comes back as not handled.
  EXPECT_TRUE(Run("takesnapshot", *device));
  EXPECT_EQ(Sent(R"(control dev1 -CreateSnapshot)"), 0u);

  // Refused: shown with the reply's text, not handled.
  // A device's refusal, as the device answers one: its result field says why.
  service_.peer->Reply(Match::kPrefix, R"(control dev1 -CreateSnapshot)",
                       ControlReply::Ok().Field("FlushSnapshot", "Failed: no space"));
  script_.AnswerDialog([](ui::Dialog& dialog) {
    dialog.SetDlgItemText(SnapShotDescriptionDialog::kNameEdit, "snap1");
    dialog.Send(ui::msg::kCommand, ui::MakeParam(SnapShotDescriptionDialog::kCreateButton, 0));
  });
  LetWaitsRun(1);
  EXPECT_FALSE(Run("takesnapshot", *device));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  // The message has to carry both the console's own heading and the device's reason, so that the
  // user sees what failed and why.
  EXPECT_NE(Shown(0).find("Snapshot Creation failed"), std::string::npos) << Shown(0);
  EXPECT_NE(Shown(0).find("Failed: no space"), std::string::npos) << Shown(0);
}

// The generic handler gives its question no snapshots: it proposes the first name and takes any
// name, which the server then judges, and it reads nothing from the server for it.
TEST_F(NamedMenuCommands, TheGenericSnapshotQuestionProposesTheFirstNameAndTakesAny) {
  const SharedPtr<Device> device = DeviceOf(11125, "DDDiskEx");
  // Matched by prefix, so the peer would accept a name other than the expected one too; the exact
  // line is checked at the end.
  service_.peer->Reply(Match::kPrefix, "control dev1 -CreateSnapshot:", ControlReply::Ok());
  std::string proposed;
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    // The proposed name is read before the next line overwrites it.
    proposed = dialog.GetDlgItemText(SnapShotDescriptionDialog::kNameEdit);
    dialog.SetDlgItemText(SnapShotDescriptionDialog::kNameEdit, "daily");
    dialog.Send(ui::msg::kCommand, ui::MakeParam(SnapShotDescriptionDialog::kCreateButton, 0));
  });
  LetWaitsRun(1);
  EXPECT_TRUE(Run("takesnapshot", *device));
  EXPECT_EQ(proposed, "Snapshot #1");
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(SentExactly(R"(control dev1 -CreateSnapshot:"" -SnapshotName:"daily")"), 1u);
  // Proposing "Snapshot #1" must not come from a look at the existing snapshots, so no list may
  // have been requested.
  EXPECT_EQ(Sent("control dev1 -GetSnapshots:"), 0u);
}

// The management device of a deduplicated disk: its dialog creates it with its target, then
// the server is refreshed; a cancelled dialog sends nothing; both are handled.
TEST_F(NamedMenuCommands, AManagementDeviceIsCreatedByItsDialogAndACancelSendsNothing) {
  const SharedPtr<Device> device = DeviceOf(11126, "lsfs");
  service_.peer->Reply(Match::kPrefix, "add -plugin:", ControlReply::Ok().Field("DeviceName", "imagefile3"));
  service_.peer->Reply(Match::kPrefix, "addtarget ", ControlReply::Ok());
  std::string alias;
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    alias = dialog.GetDlgItemText(CreateManagementDevice::kAlias);
    dialog.PressButton(ui::id::kOk);
  });
  // Up to two waits: creating the device and its target takes two commands, "add" and "addtarget".
  LetWaitsRun(2);
  // Lists may have been read before the command, so the refresh is proved by a rise in the count,
  // not by a fixed number.
  const size_t listedBefore = Sent("list");
  EXPECT_TRUE(Run("CreateManagementDevice", *device));
  // The proposed alias is the disk's DeviceName with "_MD" after it: "disk1" gives "disk1_MD".
  EXPECT_EQ(alias, "disk1_MD");
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(Sent("add -plugin:\"lsfs\""), 1u);
  EXPECT_EQ(Sent("addtarget "), 1u);
  EXPECT_GT(Sent("list"), listedBefore) << "the server is refreshed";

  script_.AnswerDialog([](ui::Dialog& dialog) { dialog.EndDialog(ui::id::kCancel); });
  EXPECT_TRUE(Run("createmanagementdevice", *device));
  // Still the one line of the first run: the count covers the whole test, so the cancelled dialog
  // added none.
  EXPECT_EQ(Sent("add -plugin"), 1u);
}

// Follows a full synchronisation through its outcomes: a partner as the source, the device's own
// target as the source, a cancelled choice, and the states in which no source is asked for. One
// device is changed from step to step, so the order of the steps matters.
TEST_F(NamedMenuCommands, AFullSynchronisationChoosesItsSourceWhenAllNodesAreOutOfSynchronisation) {
  // Both the device and its one partner have the status 3, the state in which the user has to say
  // whose data is kept.
  const std::vector<std::pair<std::string, std::string>> onePartner = {
      {"ha_partner_nodes_count", "1"},         {"ha_synch_status", "3"},
      {"ha_partner_node1_sync_status", "3"},   {"ha_partner_node1_target_name", "iqn.p1"}};
  const SharedPtr<Device> device = DeviceOf(11121, "Duplane", onePartner);
  service_.peer->Reply(Match::kPrefix, "control dev1 -RestorePartnerNode:", ControlReply::Ok());
  std::vector<std::string> offered;
  int preselected = -1;
  ChooseSource(0, offered, preselected);
  LetWaitsRun(1);
  EXPECT_FALSE(Run("RunFullSynchronize", *device)) << "a synchronisation asks for no refresh";
  EXPECT_EQ(offered, std::vector<std::string>{"iqn.p1"});
  EXPECT_EQ(preselected, 0);
  // The chosen entry's target name goes into the command: "iqn.p1" is restored from as a partner
  // node.
  EXPECT_EQ(Sent(R"(control dev1 -RestorePartnerNode:"iqn.p1")"), 1u);

  // The device's own target as the source restores the current node.
  device->SetParameter("ha_partner_node1_target_name", "IQN.OWN");
  // "IQN.OWN" differs from the device's TargetName "iqn.own" in case alone, so this reply is
  // reached only if the names are compared without regard to case.
  service_.peer->Reply(Match::kExact, R"(control dev1 -RestoreCurrentNode:"")", ControlReply::Ok());
  offered.clear();
  ChooseSource(0, offered, preselected);
  LetWaitsRun(1);
  Run("runFullSynchronize", *device);
  EXPECT_EQ(Sent(R"(control dev1 -RestoreCurrentNode:"")"), 1u);

  // Cancel at the choice sends nothing.
  const size_t sentBeforeCancel = SentToDevice();
  script_.AnswerDialog([](ui::Dialog& dialog) { dialog.PressButton(ui::id::kCancel); });
  Run("runFullSynchronize", *device);
  EXPECT_EQ(SentToDevice(), sentBeforeCancel);

  // Not all out of synchronisation, or three partners: no choice, the plain full synchronisation.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"ha_synch_status", "1"}, {"ha_partner_nodes_count", "3"}}) {
    // A fresh device for each change, so that the status set in the first round does not hide the
    // effect of the partner count in the second.
    const SharedPtr<Device> other = DeviceOf(11121, "Duplane", onePartner);
    other->SetParameter(name, value);
    EXPECT_TRUE(HA::SyncSourcesToChoose(*other).empty()) << name;
  }
  // The script has already recorded the choices and waits of the runs above, so the next run is
  // measured as a difference.
  const size_t shownBefore = script_.dialogs_shown().size();
  device->SetParameter("ha_synch_status", "1");
  LetWaitsRun(1);
  Run("runFullSynchronize", *device);
  EXPECT_EQ(script_.dialogs_shown().size(), shownBefore + 1) << "only the wait dialog";
  // Without a choice the line names no partner: -SyncWithPartner stays empty and the mode is
  // "full".
  EXPECT_EQ(SentExactly(R"(control dev1 -SyncWithPartner:"" -Mode:"full")"), 1u);
}

// The second partner is of type 2 with a tracker that is not frozen, which marks it as
// asynchronous and makes it the preselected source. Synchronising from it takes two confirmations
// and a mounted snapshot before the synchronisation itself.
TEST_F(NamedMenuCommands, AnAsynchronousSourceMountsTheLastSnapshotFirst) {
  const SharedPtr<Device> device = DeviceOf(11121, "Duplane",
      {{"ha_partner_nodes_count", "2"}, {"ha_synch_status", "3"}, {"storage", "Vorlanset://img"},
       {"ha_partner_node1_sync_status", "3"}, {"ha_partner_node1_target_name", "iqn.p1"},
       {"ha_partner_node2_sync_status", "3"}, {"ha_partner_node2_target_name", "iqn.p2"},
       {"ha_partner_node2_type", "2"}, {"ha_partner_node2_tracker_frozen", "no"}});
  device->SetParameter("DeviceType", "Du Plane");
  ControlReply snapshots;
  // Two snapshots, 4 and 5, so that mounting "5" proves that the last one is taken and not simply
  // the first in the list.
  snapshots.xmlBody = "<response><snapshots><snapshot><id>4</id><parent>0</parent><name>a</name></snapshot>"
                      "<snapshot><id>5</id><parent>0</parent><name>b</name></snapshot></snapshots></response>";
  service_.peer->Reply(Match::kPrefix, "control dev1 -GetSnapshotsList:", snapshots);
  service_.peer->Reply(Match::kExact, R"(control dev1 -MountSnapshot:"5")", ControlReply::Ok());
  service_.peer->Reply(Match::kPrefix, "control dev1 -SyncFrom:", ControlReply::Ok());

  std::vector<std::string> offered;
  int preselected = -1;
  ChooseSource(1, offered, preselected);
  LetWaitsRun(2);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));  // lose the newer snapshots
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));  // mount the last one
  Run("runFullSynchronize", *device);
  EXPECT_EQ(offered, (std::vector<std::string>{"iqn.p1", std::string("iqn.p2") + kAsynchronous}));
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(script_.task_dialogs_shown().size(), 2u);
  // Of the two snapshots in the reply, the one with id 5 is mounted, and once.
  EXPECT_EQ(Sent(R"(control dev1 -MountSnapshot:"5")"), 1u);
  // An asynchronous source is used through -SyncFrom with its target name, not through the
  // -RestorePartnerNode that a synchronous one gets.
  EXPECT_EQ(Sent(R"(control dev1 -SyncFrom:"iqn.p2" -SynchType:"1")"), 1u);

  // Declining the first question sends nothing.
  const size_t before = SentToDevice();
  // ChooseSource appends, so the entries of the first run are dropped here.
  offered.clear();
  ChooseSource(1, offered, preselected);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  Run("runFullSynchronize", *device);
  // No line at all was added, so even the list of snapshots is not read again before the first
  // question is answered.
  EXPECT_EQ(SentToDevice(), before);
}

// Here the device's own node is the asynchronous one, by ha_node_type 2. Its partner answers with
// an empty snapshot list, so the command ends with a message after the source is chosen.
TEST_F(NamedMenuCommands, AnAsynchronousNodeCannotSynchroniseFromAPartnerWithoutSnapshots) {
  const SharedPtr<Device> device = DeviceOf(11121, "Duplane",
      {{"ha_partner_nodes_count", "1"}, {"ha_synch_status", "3"}, {"ha_node_type", "2"},
       {"ha_partner_node1_sync_status", "3"}, {"ha_partner_node1_target_name", "iqn.p1"}});
  // The reply's body is a field set after construction, so a function called on the spot builds
  // the value to pass.
  service_.peer->Reply(Match::kPrefix, "control dev1 -GetSnapshotsList:", [] {
    ControlReply none;
    none.xmlBody = "<response><snapshots/></response>";
    return none;
  }());
  std::vector<std::string> offered;
  int preselected = -1;
  ChooseSource(0, offered, preselected);
  Run("runFullSynchronize", *device);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_NE(Shown(0).find("Selected partner doesn't have any snapshots. You cannot synchronize from it. "),
            std::string::npos) << Shown(0);
  EXPECT_EQ(Sent("control dev1 -SyncFrom"), 0u);
  // This prefix covers -RestorePartnerNode as well as -RestoreCurrentNode, so neither way of
  // restoring was tried.
  EXPECT_EQ(Sent("control dev1 -Restore"), 0u);
}

// Connecting takes two commands: the first starts the mount and returns a command id, the second
// asks for the state of that id. A refusal of the first must end the run, as there is no id to ask
// about.
TEST_F(NamedMenuCommands, ConnectingToTheLocalHostStopsAtARefusedFirstStep) {
  const SharedPtr<Device> device = DeviceOf(11121, "Duplane");
  service_.peer->Reply(Match::kExact, R"(control dev1 -KestrinMountAll:"")",
                       ControlReply::Ok().Field("KestrinMountAll", "Failed: Mount error on the current node side."));
  LetWaitsRun(2);
  // A refused mount is still reported as handled; the failure reaches the user through the task
  // dialog.
  EXPECT_TRUE(Run("runConnectDeviceToLocalHost", *device));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_NE(Shown(0).find("Mount error"), std::string::npos) << Shown(0);
  EXPECT_EQ(Sent("control dev1 -GetKestrinMountAllCmdStatus"), 0u);

  // Both steps: the second carries the first's command id.
  service_.peer->Reply(Match::kExact, R"(control dev1 -KestrinMountAll:"")",
                       ControlReply::Ok().Field("KestrinMountAll", "Pending").Field("cmdId", "17"));
  // The reply is tied to the id 17, so the second step completes only if it passes on the cmdId of
  // the first reply.
  service_.peer->Reply(Match::kExact, R"(control dev1 -GetKestrinMountAllCmdStatus:"" -CmdId:"17")",
                       ControlReply::Ok().Field("GetKestrinMountAllCmdStatus", "Completed"));
  LetWaitsRun(2);
  EXPECT_TRUE(Run("runConnectDeviceToLocalHost", *device));
  EXPECT_EQ(Sent(R"(control dev1 -GetKestrinMountAllCmdStatus:"" -CmdId:"17")"), 1u);
  // The one dialog is the refusal from the first run; the successful run shows none.
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u);
}

// A picked menu item of the shipped description runs the named command of its callback id.
TEST_F(NamedMenuCommands, TheSynchroniseItemOfTheMirroredDeviceMenuRunsTheFullSynchronisation) {
  // The menus belong to GenericPlugin and not to the plug-in interface that the lookup returns,
  // hence the cast, which gives null for another class.
  auto* plugin = dynamic_cast<GenericPlugin*>(GetPluginsManager().FindPluginByModuleID(11121));
  ASSERT_NE(plugin, nullptr);
  // Zero stands for "not found" and is ruled out after the search, so a renamed callback fails
  // there and not in the command below.
  int commandId = 0;
  for (const auto& [name, menu] : plugin->GetMenus()) {
    for (size_t i = 0; i < menu->GetItemCount(); ++i) {
      const auto* item = menu->GetItem(i);
      // An item may have no callback id, so the pointer is tested before the text is read.
      if (item->GetCallbackId().Get() != nullptr && *item->GetCallbackId() == "runFullSynchronize") {
        commandId = item->GetCommandId();
      }
    }
  }
  ASSERT_NE(commandId, 0);
  const SharedPtr<Device> device = DeviceOf(11121, "Duplane", {{"ha_synch_status", "1"}});
  service_.peer->Reply(Match::kPrefix, "control dev1 -SyncWithPartner:", ControlReply::Ok());
  LetWaitsRun(1);
  // Starts as true, so the false expected below must have been written by the command.
  bool handled = true;
  EXPECT_EQ(plugin->OnMenuCommand(host_, device.Get(), commandId, handled), 0);
  EXPECT_FALSE(handled) << "a synchronisation asks for no refresh";
  EXPECT_EQ(SentExactly(R"(control dev1 -SyncWithPartner:"" -Mode:"full")"), 1u);
}

// The shipped "Add Replica" item opens the replication manager, where a replica is added: for a
// device its server does not list, the manager's error.
TEST_F(NamedMenuCommands, TheAddReplicaItemOfTheMirroredDeviceMenuOpensTheReplicationManager) {
  auto* plugin = dynamic_cast<GenericPlugin*>(GetPluginsManager().FindPluginByModuleID(11121));
  ASSERT_NE(plugin, nullptr);
  int commandId = 0;
  for (const auto& [name, menu] : plugin->GetMenus()) {
    for (size_t i = 0; i < menu->GetItemCount(); ++i) {
      const auto* item = menu->GetItem(i);
      if (item->GetCallbackId().Get() != nullptr && *item->GetCallbackId() == "AddReplica") commandId = item->GetCommandId();
    }
  }
  ASSERT_NE(commandId, 0);
  const SharedPtr<Device> device = DeviceOf(11121, "Duplane");
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  // The opposite start to the synchronise item's test: here the command has to turn the flag to
  // true.
  bool handled = false;
  EXPECT_EQ(plugin->OnMenuCommand(host_, device.Get(), commandId, handled), 0);
  EXPECT_TRUE(handled);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Device could not be found.");
  // The device was never added to the connection, so the manager had to ask the server for its
  // devices before it could say that there is none.
  EXPECT_GT(Sent("list -what:\"devices\""), 0u) << "the manager looked for the device";
}

// Checks the conditions for contacting the old partner: the mirrored device's own plug-in, a
// non-empty second argument and a known old target. Each of the first three calls lacks one of
// them and must send nothing; the last has all three.
TEST_F(NamedMenuCommands, APartnerSwitchRemovesTheOldPartnerOnlyForTheMirroredDevicePlugin) {
  IPlugin* mirrored = GetPluginsManager().FindPluginByModuleID(11121);
  IPlugin* images = GetPluginsManager().FindPluginByModuleID(11115);
  ASSERT_NE(mirrored, nullptr);
  ASSERT_NE(images, nullptr);
  IPluginGenericExtension* extension = nullptr;
  mirrored->GetGenericExtension(&extension);
  ASSERT_NE(extension, nullptr);
  Device source;
  // The old partner's address and login are the scripted peer's own, so whatever is sent to the
  // old partner lands in the same record of lines.
  source.SetParameter("oldPartnerHostName", service_.peer->address());
  source.SetParameter("oldPartnerPortNumber", std::to_string(service_.peer->control_port()));
  source.SetParameter("oldPartnerUserName", "root");
  source.SetParameter("oldPartnerPassword", service_.peer->password());
  const size_t before = service_.peer->Lines().size();
  bool removed = false;
  extension->OnPartnerChanged(images, "switched", &source, removed);
  extension->OnPartnerChanged(mirrored, "", &source, removed);
  extension->OnPartnerChanged(mirrored, "switched", &source, removed);  // no old target
  EXPECT_EQ(service_.peer->Lines().size(), before);
  // The only thing that changes before the last call, so the new lines below are due to the old
  // target being known.
  source.SetParameter("partnerOldTarget", "iqn.old");
  extension->OnPartnerChanged(mirrored, "switched", &source, removed);
  EXPECT_GT(service_.peer->Lines().size(), before);
  EXPECT_FALSE(removed) << "the peer holds no such target";
}

// Every entry of the shipped mirrored device's menu runs one of its named commands: an entry
// whose callback no handler knows would do nothing when chosen.
TEST(DialogLeftPartsMirrorMenu, EachEntryOfTheShippedMenuRunsACommandTheDeviceKnows) {
  // Loaded straight from the shipped file with no controller, so this test needs neither the
  // fixture nor a peer.
  const std::unique_ptr<GenericPlugin> plugin(
      LoadPluginFromXmlFile(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/", "Duplane/Duplane.plg", nullptr));
  ASSERT_NE(plugin, nullptr);
  // A callback id takes precedence: when there is one, it must be among the mirrored device's
  // named commands, and a command text does not make up for an unknown id. Without one, the entry
  // needs a command text.
  const auto known = [](const SharedPtr<std::string>& callback, const std::string& command) {
    if (callback.Get() == nullptr || callback->empty()) return !command.empty();
    return NamedCommands::Find(GenericPluginExtensions::HA::MirroredDeviceNamedCommands(), *callback) != nullptr;
  };
  std::size_t entries = 0;
  // With no menus the loops below would check nothing and the test would pass.
  ASSERT_FALSE(plugin->GetMenus().empty());
  for (const auto& [name, menu] : plugin->GetMenus()) {
    for (std::size_t i = 0; i < menu->GetItemCount(); ++i) {
      const DeviceContextMenuItemSpecification* item = menu->GetItem(i);
      ++entries;
      // An entry with a submenu only opens it, so it is its sub-entries that are checked and not
      // the entry itself.
      if (item->GetSubItemCount() == 0) {
        EXPECT_TRUE(known(item->GetCallbackId(), item->GetCommand())) << item->GetCaption();
      }
      for (std::size_t j = 0; j < item->GetSubItemCount(); ++j) {
        const auto* sub = item->GetSubItem(j);
        EXPECT_TRUE(known(sub->GetCallbackId(), sub->GetCommand())) << item->GetCaption() << " > " << sub->GetCaption();
      }
    }
  }
  // Counts top-level entries, sub-entries excluded, and guards against menus that loaded without
  // their items.
  EXPECT_GE(entries, 2u);
}

}  // namespace
