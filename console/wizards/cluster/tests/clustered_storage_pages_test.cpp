// The clustered-storage wizard's and the cluster creation wizard's real pages under the
// offscreen platform: the first free alias, the size in MB, the options, the servers lists
// with their limits, and the cluster wizard's name and next step. The servers are scripted
// mirror nodes (they hold no storage files, so no name is in use but what their lists hold).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "console/wizards/cluster/create_clustered_storage.h"
#include "console/wizards/cluster/create_tessel_cluster_wizard.h"
#include "console/wizards/cluster/storage_paths.h"
#include "console/wizards/cluster/tests/cluster_peers.h"
#include "console/wizards/cluster/tests/cluster_peers_fixture.h"
#include "platform/ui/app/new_window_skinning.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

using cluster_testing::ClusterPeers;
using cluster_testing::ClusterPeersTest;
namespace id = cluster_id;

// In the order of the wizard's pages, since the values are compared with GetActiveIndex.
enum StoragePage { kName, kOptions, kServers, kFinish };

class ClusteredStorageWizardPages : public ClusterPeersTest {
 protected:
  void StartNodes(size_t count) {
    peers_ = std::make_unique<ClusterPeers>();
    ASSERT_TRUE(peers_->Start(count, count));
  }

  // Runs `onSheet` inside the wizard's modal run; the wizard's result.
  template <typename Sheet>
  int RunSheet(Sheet& sheet, std::function<void(Sheet&)> onSheet) {
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      auto* shown = dynamic_cast<Sheet*>(&dialog);
      // The cast fails if another dialog comes up first, and the assertion then names the surprise
      // instead of letting the callback use a null sheet.
      ASSERT_NE(shown, nullptr) << "a dialog the test did not expect";
      onSheet(*shown);
    });
    return sheet.DoModal();
  }

  static std::string Shot(const char* name) { return ui::testing::ScreenshotPath("dialogs", name); }
};

TEST_F(ClusteredStorageWizardPages, TheNamePageOffersTheFirstFreeAliasAndKeepsTheSizeInMegabytes) {
  StartNodes(2);
  // Sizes are kept in megabytes: 2 TB is 2 * 1024 * 1024 = 2097152 and 3 GB is 3 * 1024 = 3072.
  // The two spellings of the cached target show that letter case does not make an alias free.
  const struct {
    const char* cachedTarget;  // on node 2
    const char* alias;
    const char* size;
    int unit;  // MB, GB, TB
    int64_t megabytes;
  } cases[] = {
      {nullptr, "Storage1", "2", 2, 2097152},
      {"storage1", "Storage2", "500", 0, 500},
      {"Storage1", "Storage2", "3", 1, 3072},
  };
  for (const auto& c : cases) {
    // Set for each case, with an empty response clearing what the case before left. The target
    // sits on node 2 while the wizard starts for node 1, so the search has to cover the whole
    // cluster.
    peers_->server(2)->SetTargets(c.cachedTarget == nullptr ? "<response/>"
                                                              : std::string("<response><Target><TargetName>") +
                                                                    c.cachedTarget + "</TargetName></Target></response>");
    CreateClusteredStorage wizard;
    wizard.SetCluster(peers_->cluster());
    wizard.SetConnection(peers_->server(1));
    RunSheet<CreateClusteredStorage>(wizard, [&](CreateClusteredStorage& sheet) {
      WizardPageStorageName& page = sheet.NamePage();
      ASSERT_EQ(sheet.GetActiveIndex(), kName);
      EXPECT_EQ(sheet.GetText(), "Create Clustered Storage");
      EXPECT_EQ(page.ItemText(id::kAlias), c.alias);
      EXPECT_EQ(page.ItemText(id::kSize), "1");
      EXPECT_EQ(page.GetControl<ui::ComboBox>(id::kUnit)->GetText(), "GB");
      page.SetDlgItemText(id::kSize, c.size);
      page.GetControl<ui::ComboBox>(id::kUnit)->SetCurSel(c.unit);
      sheet.PressButton(ui::psbtn::kNext);
      EXPECT_EQ(sheet.GetActiveIndex(), kOptions);
      // Cancel ends the run, yet the values the page stored on Next can still be read from the
      // wizard afterwards.
      sheet.PressButton(ui::psbtn::kCancel);
    });
    EXPECT_EQ(wizard.GetStorageSize(), c.megabytes) << c.alias;
    EXPECT_EQ(wizard.GetStorageName(), StorageNameOf(c.alias));
  }
}

TEST_F(ClusteredStorageWizardPages, TheNamePageRefusesAnEmptyAliasOneInUseAndNoSize) {
  StartNodes(2);
  // The target's name differs from its alias, so the refusal of "taken" below comes from the
  // alias, compared without regard to case.
  peers_->server(1)->SetTargets("<response><Target><TargetName>iqn:x</TargetName><TargetAlias>Taken</TargetAlias>"
                                "</Target></response>");
  CreateClusteredStorage wizard;
  wizard.SetCluster(peers_->cluster());
  RunSheet<CreateClusteredStorage>(wizard, [&](CreateClusteredStorage& sheet) {
    WizardPageStorageName& page = sheet.NamePage();
    const struct {
      const char* alias;
      const char* size;
      const char* message;
    } refusals[] = {
        {"", "1", "Alias is not specified"},
        {"   ", "1", "Alias is not specified"},
        {"taken", "1", "Specified alias has already used."},
        {"Fresh", "0", "Storage size must be at least 1 MB"},
        {"Fresh", "abc", "Storage size must be at least 1 MB"},
    };
    for (const auto& r : refusals) {
      // Both fields are set anew for each case, so one case's input cannot cause the next one's
      // refusal.
      page.SetDlgItemText(id::kAlias, r.alias);
      page.SetDlgItemText(id::kSize, r.size);
      sheet.PressButton(ui::psbtn::kNext);
      EXPECT_EQ(sheet.GetActiveIndex(), kName) << r.alias;
      // Asserted because back() on an empty list is undefined.
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().back(), r.message) << r.alias;
    }
    sheet.PressButton(ui::psbtn::kCancel);
  });
}

// Hostile input on the name page: every Next either moves on or says why it does not; no
// press is refused silently.
TEST_F(ClusteredStorageWizardPages, HostileNamesAndSizesAreEachAnsweredOnTheNamePage) {
  StartNodes(2);
  CreateClusteredStorage wizard;
  wizard.SetCluster(peers_->cluster());
  // Far longer than a file name may be. The page takes it, so here it is the page's answer that
  // counts, not whether the files could be made.
  const std::string huge(100000, 'x');
  const struct {
    std::string alias;
    const char* size;
    int unit;  // MB, GB, TB
    bool accepted;
    const char* message;  // when refused
    // Left at zero, the size is not compared. The one value given is 9999999 TB in megabytes,
    // about ten million million, so it would not fit in 32 bits; the LL keeps the product in 64.
    int64_t megabytes = 0;  // when accepted and not 0
  } cases[] = {
      {"Quo\"te\\back<Bold>mark</Bold>&amp;", "1", 1, true, ""},
      {"..", "1", 1, true, ""},
      {huge, "1", 1, true, ""},
      {"Fresh", "-5", 1, false, "Storage size must be at least 1 MB"},
      {"Fresh", "letters", 0, false, "Storage size must be at least 1 MB"},
      // Far past what any server holds: the servers refuse it, the page keeps it whole.
      {"Fresh", "9999999", 2, true, "", 9999999LL * 1024 * 1024},
  };
  RunSheet<CreateClusteredStorage>(wizard, [&](CreateClusteredStorage& sheet) {
    WizardPageStorageName& page = sheet.NamePage();
    for (const auto& c : cases) {
      // The count is needed because the two refused cases share one message: the text alone could
      // be the box of the case before.
      const size_t before = Messages().size();
      page.SetDlgItemText(id::kAlias, c.alias);
      page.SetDlgItemText(id::kSize, c.size);
      page.GetControl<ui::ComboBox>(id::kUnit)->SetCurSel(c.unit);
      sheet.PressButton(ui::psbtn::kNext);
      // Cut to 40 characters so that a failure with the huge alias stays readable.
      const std::string shown = c.alias.substr(0, 40) + " " + c.size;
      if (c.accepted) {
        EXPECT_EQ(sheet.GetActiveIndex(), kOptions) << shown << ::testing::PrintToString(Messages());
        const std::string name = wizard.GetStorageName();
        // The name ends up inside quoted paths of the control commands, so a quote or a separator
        // left in it would change the command or the folder.
        EXPECT_EQ(name.find_first_of("\\\"<>&/"), std::string::npos) << name.substr(0, 60);
        EXPECT_EQ(name.find(".."), std::string::npos) << name.substr(0, 60);
        if (c.megabytes != 0) {
          EXPECT_EQ(wizard.GetStorageSize(), c.megabytes);
        }
        // Returns to the name page for the next case. If the sheet did not move on, it is there
        // already.
        if (sheet.GetActiveIndex() != kName) sheet.PressButton(ui::psbtn::kBack);
      } else {
        EXPECT_EQ(sheet.GetActiveIndex(), kName) << shown;
        ASSERT_GT(Messages().size(), before) << shown << ": refused without a word";
        EXPECT_EQ(Messages().back(), c.message) << shown;
      }
    }
    sheet.PressButton(ui::psbtn::kCancel);
  });
}

// A folder the control wire cannot carry: the probe goes unsent and the server stays
// connected, so the page itself says why it stays.
TEST_F(ClusteredStorageWizardPages, AnUnsentProbeIsNoSilentRefusal) {
  StartNodes(2);
  // The path is sent between quotes on a command line of its own, so a quote and a line break
  // inside it would end the argument and begin another command.
  peers_->server(2)->GetAdvancedServerOptions()->SetDefaultStoragePoolPath("D:\\Po\"ol\r\nlogoff");
  CreateClusteredStorage wizard;
  wizard.SetCluster(peers_->cluster());
  RunSheet<CreateClusteredStorage>(wizard, [&](CreateClusteredStorage& sheet) {
    const size_t before = Messages().size();
    sheet.NamePage().SetDlgItemText(id::kAlias, "Fresh");
    sheet.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet.GetActiveIndex(), kName);
    ASSERT_GT(Messages().size(), before) << "Next refused without a word";
    EXPECT_NE(Messages().back().find("storage pool folders"), std::string::npos) << Messages().back();
    // The server is still connected, so no lost connection accounts for the refusal and the
    // message has to come from the page.
    EXPECT_EQ(peers_->server(2)->GetState(), Connection::kConnected);
    sheet.PressButton(ui::psbtn::kCancel);
  });
}

// The files are probed under the name they would be made with: inside the pool folder, by
// the normalised alias; a file found there makes the alias one in use.
TEST_F(ClusteredStorageWizardPages, TheAliasIsProbedAsTheNameItsFilesWouldHave) {
  StartNodes(2);
  // Matched on the whole command, so one path on node 2 is reported as existing. The alias "Taken"
  // has to be normalised to taken before it can hit it.
  peers_->peer(2).Reply(cluster_testing::Match::kExact, "control FileBrowser -CheckExists:\"D:\\Pool\\taken.lvdsk\"",
                        cluster_testing::PeerReply().Field("CheckExists", "Completed"));
  CreateClusteredStorage wizard;
  wizard.SetCluster(peers_->cluster());
  RunSheet<CreateClusteredStorage>(wizard, [&](CreateClusteredStorage& sheet) {
    WizardPageStorageName& page = sheet.NamePage();
    // The one with path parts becomes .-.-windows-x, a single name inside the pool folder. "Taken"
    // comes last, so its refusal is the last message checked below.
    for (const char* alias : {"My Storage_1", "..\\..\\Windows\\x", "Taken"}) {
      page.SetDlgItemText(id::kAlias, alias);
      sheet.PressButton(ui::psbtn::kNext);
      // An accepted alias moves the sheet to the options page, so it is brought back before the
      // next one is typed.
      if (sheet.GetActiveIndex() != kName) sheet.PressButton(ui::psbtn::kBack);
    }
    EXPECT_EQ(Messages().back(), "Specified alias has already used.");
    sheet.PressButton(ui::psbtn::kCancel);
  });
  std::vector<std::string> probed;
  for (const std::string& line : peers_->peer(1).Lines()) {
    const std::string start = "control FileBrowser -CheckExists:\"";
    // Keeps lines that begin with the command and strips its start and the closing quote, which
    // leaves the bare path such as D:\Pool\mystorage-1.img.
    if (line.rfind(start, 0) == 0) probed.push_back(line.substr(start.size(), line.size() - start.size() - 1));
  }
  EXPECT_NE(std::find(probed.begin(), probed.end(), "D:\\Pool\\mystorage-1.img"), probed.end())
      << ::testing::PrintToString(probed);
  for (const std::string& path : probed) {
    EXPECT_EQ(path.rfind("D:\\Pool\\", 0), 0u) << path;
    EXPECT_EQ(path.find('\\', 8), std::string::npos) << path;
    EXPECT_EQ(path.find(".."), std::string::npos) << path;
  }
}

TEST_F(ClusteredStorageWizardPages, ThinProvisioningOffersDeduplication) {
  StartNodes(2);
  CreateClusteredStorage wizard;
  wizard.SetCluster(peers_->cluster());
  RunSheet<CreateClusteredStorage>(wizard, [&](CreateClusteredStorage& sheet) {
    sheet.PressButton(ui::psbtn::kNext);
    WizardPageStorageOptions& page = sheet.OptionsPage();
    ASSERT_EQ(sheet.GetActiveIndex(), kOptions);
    EXPECT_EQ(page.ItemText(id::kThick), "Thick-provisioned");
    EXPECT_FALSE(page.GetDlgItem(id::kDeduplication)->IsEnabled());
    // Choosing thin both enables the deduplication box and ticks it; choosing thick again disables
    // and clears it, so a thick storage cannot keep a hidden tick.
    ASSERT_TRUE(page.PressButton(id::kThin));
    EXPECT_TRUE(page.GetDlgItem(id::kDeduplication)->IsEnabled());
    EXPECT_EQ(page.IsDlgButtonChecked(id::kDeduplication), 1);
    ASSERT_TRUE(page.PressButton(id::kThick));
    EXPECT_FALSE(page.GetDlgItem(id::kDeduplication)->IsEnabled());
    EXPECT_EQ(page.IsDlgButtonChecked(id::kDeduplication), 0);
    // Back to thin, so that the values read after the run come from the last choice and not from
    // the page's opening state.
    ASSERT_TRUE(page.PressButton(id::kThin));
    sheet.PressButton(ui::psbtn::kNext);
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_FALSE(wizard.GetThickProvisioning());
  EXPECT_TRUE(wizard.GetDeduplication());
}

// A free space is decimal bytes: an answer of another form is refused with a box that quotes it,
// never read as a size (-1 would be a huge free space, 0x10 sixteen bytes).
TEST_F(ClusteredStorageWizardPages, AFreeSpaceAnswerThatIsNoDecimalSizeIsRefusedAndSaid) {
  StartNodes(4);
  // Each one is something a lenient number parser would let through: a sign, a hex prefix, a
  // number followed by letters, a leading blank, and a value beyond 64 bits.
  const char* answers[] = {"-1", "0x10", "12abc", "+5", " 7", "99999999999999999999999"};
  for (const char* answer : answers) {
    for (size_t n = 2; n <= 4; ++n) {
      // Matched by prefix because the command goes on with the folder. Nodes 2 to 4 all give the
      // same answer, so it does not matter which of them stands in the first row.
      peers_->peer(n).Reply(test_support::ScriptedControlPeer::Match::kPrefix, "control FileBrowser -GetFreeSpace:",
                            cluster_testing::PeerReply().Field("FreeSpace", answer));
    }
    const size_t before = Messages().size();
    CreateClusteredStorage wizard;
    wizard.SetCluster(peers_->cluster());
    wizard.SetConnection(peers_->server(1));
    std::string shown;
    RunSheet<CreateClusteredStorage>(wizard, [&](CreateClusteredStorage& sheet) {
      sheet.PressButton(ui::psbtn::kNext);
      sheet.PressButton(ui::psbtn::kNext);
      ASSERT_EQ(sheet.GetActiveIndex(), kServers) << answer;
      auto* available = sheet.ServersPage().GetControl<ui::ReportControl>(id::kAvailable);
      ASSERT_NE(available, nullptr);
      // Column 1 is the free space. An empty list gives an empty text, which fails the comparison
      // with 0.0 GB below instead of reading a missing row.
      shown = available->GetRowCount() > 0 ? available->GetRow(0)->record->GetItem(1)->text : "";
      sheet.PressButton(ui::psbtn::kCancel);
    });
    ASSERT_GT(Messages().size(), before) << answer << ": no box";
    // The answer is quoted whole, so the one with a leading blank must appear with its blank.
    EXPECT_NE(Messages().back().find(std::string("The answer \"") + answer + "\" is no size in bytes"), std::string::npos)
        << answer << ": " << Messages().back();
    EXPECT_EQ(shown, "0.0 GB") << answer << ": no free space is taken from it";
  }
}

TEST_F(ClusteredStorageWizardPages, TheServersPageTakesTwoOrThreeServers) {
  StartNodes(4);
  CreateClusteredStorage wizard;
  wizard.SetCluster(peers_->cluster());
  wizard.SetConnection(peers_->server(1));
  RunSheet<CreateClusteredStorage>(wizard, [&](CreateClusteredStorage& sheet) {
    sheet.PressButton(ui::psbtn::kNext);
    sheet.PressButton(ui::psbtn::kNext);
    ASSERT_EQ(sheet.GetActiveIndex(), kServers);
    WizardPageStorageServers& page = sheet.ServersPage();
    auto* available = page.GetControl<ui::ReportControl>(id::kAvailable);
    auto* chosen = page.GetControl<ui::ReportControl>(id::kChosen);
    ASSERT_NE(available, nullptr);
    ASSERT_EQ(chosen->GetRowCount(), 1) << "the server the wizard was started for";
    ASSERT_EQ(available->GetRowCount(), 3);
    EXPECT_EQ(available->GetRow(0)->record->GetItem(1)->text, "0.0 GB") << "16 bytes free";

    // One server is chosen at this point, so Next has to answer with the lower limit.
    sheet.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(Messages().back(), "Select at least two Servers for Storage");
    // Two more beside the initial server make three, the upper limit.
    for (int i = 0; i < 2; ++i) {
      available->SelectRow(0);
      ASSERT_TRUE(page.PressButton(id::kChoose));
    }
    EXPECT_EQ(chosen->GetRowCount(), 3);
    available->SelectRow(0);
    // The press itself succeeds because the button stays enabled at the limit; the refusal shows
    // in the message and in the unchanged row counts.
    ASSERT_TRUE(page.PressButton(id::kChoose));
    EXPECT_EQ(Messages().back(), "Maximum servers count is limited to 3 in the current version.");
    EXPECT_EQ(chosen->GetRowCount(), 3);
    EXPECT_EQ(available->GetRowCount(), 1);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, Shot("clustered_storage_servers")));
    // The free space is asked once a run, however the servers move.
    EXPECT_EQ(peers_->peer(4).CountLines("control FileBrowser -GetFreeSpace:"), 1u);
    chosen->SelectRow(0);
    ASSERT_TRUE(page.PressButton(id::kUnchoose));
    EXPECT_EQ(chosen->GetRowCount(), 2);
    // The chosen servers keep their order, so once row 0 is removed the second one, node 2, is at
    // the front.
    EXPECT_EQ(page.GetChosenServers().front()->GetHostID().GetValueText(),
              peers_->server(2)->GetHostID().GetValueText()) << "the initial server may go too";
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(peers_->CreationLines(1).size(), 0u) << "nothing made before Next";
}

class ClusteredStorageWizardNewCluster : public ClusteredStorageWizardPages {
 protected:
  void TearDown() override {
    // Loops over a copy, since RemoveCluster changes the list that GetClusters points to. The
    // clusters storage outlives the fixture, so a cluster left here would still be there for the
    // next test.
    for (const SharedPtr<Cluster>& cluster : std::vector<SharedPtr<Cluster>>(*GetClustersStorage().GetClusters())) {
      GetClustersStorage().RemoveCluster(cluster);
    }
    ClusteredStorageWizardPages::TearDown();
  }
};

TEST_F(ClusteredStorageWizardNewCluster, TheNameAndTheNextStep) {
  // Gives the name page a cluster to collide with.
  ASSERT_TRUE(GetClustersStorage().AddCluster(SharedPtr<Cluster>(new Cluster("west"))));
  const struct {
    bool keepEmpty;
    bool addServer;
  } cases[] = {{false, true}, {true, false}};
  // The second round accepts "West" again, which shows that the wizard itself adds no cluster: it
  // hands back a name and the next step.
  for (const auto& c : cases) {
    CreateTesselClusterWizard wizard;
    const int result = RunSheet<CreateTesselClusterWizard>(wizard, [&](CreateTesselClusterWizard& sheet) {
      WizardPageClusterCommonParameters& page = sheet.NamePage();
      EXPECT_EQ(sheet.GetText(), "New Cluster");
      EXPECT_EQ(page.ItemText(id::kClusterName), "Cluster1");
      EXPECT_EQ(page.ItemText(id::kClusterNameLabel), "Specify Cluster Name");
      EXPECT_EQ(sheet.GetDlgItemText(ui::sheet_id::kWizardNext), "&Next");
      // Deduction turns the literals into const char* pairs, so texts of different lengths still
      // form one list type.
      for (const auto& [name, message] : {std::pair{"", "Cluster Name is not specified"},
                                          std::pair{" \t ", "Cluster Name is not specified"},
                                          std::pair{"west", "Cluster already exists"}}) {
        page.SetDlgItemText(id::kClusterName, name);
        sheet.PressButton(ui::psbtn::kNext);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(Messages().back(), message);
      }
      // Letter case tells clusters apart.
      page.SetDlgItemText(id::kClusterName, "West");
      sheet.PressButton(ui::psbtn::kNext);
      ASSERT_EQ(sheet.GetActiveIndex(), 1);
      WizardCreateClusterFinishPage& finish = sheet.FinishPage();
      EXPECT_EQ(finish.GetSelectedIndex(), 0);
      // The Finish button first reads &Next; from then on its caption follows the option pressed,
      // which is why Add server is pressed again after Keep empty.
      EXPECT_EQ(sheet.GetDlgItemText(ui::sheet_id::kWizardFinish), "&Next");
      ASSERT_TRUE(finish.PressButton(id::kKeepEmpty));
      EXPECT_EQ(sheet.GetDlgItemText(ui::sheet_id::kWizardFinish), "Finish");
      ASSERT_TRUE(finish.PressButton(id::kAddServer));
      EXPECT_EQ(sheet.GetDlgItemText(ui::sheet_id::kWizardFinish), "Add Server");
      EXPECT_FALSE(ui::IsNewWindowSkinning()) << "windows made while the wizard is open stay unskinned";
      if (!c.keepEmpty) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, Shot("cluster_wizard")));
      }
      // Add server is the current choice here, so the round that wants an empty cluster has to
      // switch back.
      if (c.keepEmpty) {
        ASSERT_TRUE(finish.PressButton(id::kKeepEmpty));
      }
      sheet.PressButton(ui::psbtn::kFinish);
    });
    EXPECT_EQ(result, ui::id::kOk);
    // The name comes back as typed; unlike a storage name it is not turned to lower case.
    EXPECT_EQ(wizard.GetClusterName(), "West");
    EXPECT_EQ(wizard.IsAddServerRequested(), c.addServer);
  }
  // Checked after the wizards are gone: the setting they switched off while open is on again.
  EXPECT_TRUE(ui::IsNewWindowSkinning());
}

TEST_F(ClusteredStorageWizardNewCluster, CancelLeavesNoName) {
  CreateTesselClusterWizard wizard;
  const int result = RunSheet<CreateTesselClusterWizard>(
      wizard, [](CreateTesselClusterWizard& sheet) { sheet.PressButton(ui::psbtn::kCancel); });
  EXPECT_EQ(result, ui::id::kCancel);
  // A cancelled run gives an empty name, although the page opens with a suggested one.
  EXPECT_EQ(wizard.GetClusterName(), "");
}

}  // namespace
