// The lists of objects the console knows, on described pages under the offscreen platform: the
// volumes of "VolumesInfo" with their "Show all Volumes" box, and the backup servers and their
// pools as the backup model holds them once it was handed a backup server's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/tests/server_fixtures.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_server_object_lists.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/list_view.h"

namespace {

using namespace backup_fixtures;

// Feeds the lists from two sources, a volumes string in the wizard's context and pool records
// handed to the backup model as server messages, and compares the rows they show. Each test first
// adds its page and sets its parameters, then runs the sheet, because the lists are already filled
// when the checks start. Checks read both the list window and the value the control would give the
// wizard. The derived fixture adds two backup servers to a storage that outlives the test, so it
// removes them afterwards.
class WizardServerListsTest : public DescribedPageTest {
 protected:
  // The base set-up comes first because it makes the sheet. The language has to be chosen before a
  // page is added, since AddPage localizes the page at once.
  void SetUp() override {
    DescribedPageTest::SetUp();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  // The value is taken from column 0, the volume's root, and the chosen row's column 3, its type,
  // is exported to the context as VolumeKind. Columns count from zero.
  void AddPartitionsPage() {
    sheet->AddPage(R"(<page name="volumes"><controls>
        <partitionsList id="volumes" paramName="PoolRoot"><value fromColumn="0"><exportValues>
          <column columnNumber="3" exportedFieldName="VolumeKind"/></exportValues></value></partitionsList>
        </controls></page>)");
  }
  WizardControlPartitionsList& Partitions() { return sheet->ControlOf<WizardControlPartitionsList>(0, "volumes"); }
  ui::CheckBox& ShowAll() {
    return *static_cast<ui::CheckBox*>(sheet->Page(0).GetDlgItem(Partitions().GetShowAllCheckBoxId()));
  }
};

TEST_F(WizardServerListsTest, PartitionsWithoutALumivaneVolumeTickShowAll) {
  AddPartitionsPage();
  const std::string tebibyte = std::to_string(1ull << 40);
  // Records are separated by "#" and their fields by "|": root, capacity in bytes, free bytes,
  // number of the type. No record here has type 1, the Lumivane one, so the control ticks the box
  // by itself. Sizes become whole GB, rounded down: 2147483648 / 2^30 = 2.
  Context().SetParameterValue("VolumesInfo", "C:\\|" + tebibyte + "|" + std::to_string((1ull << 30) - 1) +
                                                 "|0#\\\\nas\\share\\|2147483648|1073741824|3#broken|1|2");
  sheet->Run([&] {
    const ui::ListView& list = *Partitions().GetListWindow();
    EXPECT_EQ(list.GetColumnText(0) + "|" + list.GetColumnText(1) + "|" + list.GetColumnText(2) + "|" +
                  list.GetColumnText(3),
              "Volume|Capacity|Free|Type");
    EXPECT_TRUE(Partitions().IsShowAllVolumes());
    EXPECT_FALSE(Partitions().IsCurrentTypeFound());
    EXPECT_EQ(ShowAll().GetCheck(), 1);
    EXPECT_EQ(ShowAll().GetText(), "Show all Volumes");
    EXPECT_EQ(ListRows(list, 4), (std::vector<std::string>{"\\\\nas\\share\\|2|1|Network", "C:\\|1024|0|Local"}))
        << "reversed; 2^40 bytes is 1024 GB, 2^30 - 1 is 0; the record of three fields is left out";
    EXPECT_EQ(Partitions().GetValueObject()->GetText(), "") << "nothing chosen without autoSelectItem";
  });
}

TEST_F(WizardServerListsTest, PartitionsShowOnlyLumivaneVolumesUntilShowAllIsTicked) {
  AddPartitionsPage();
  // Types 0, 1 and 2 show as Local, Lumivane and CSV, and a number without a name, such as 9, as
  // Undefined. One type 1 record is enough to leave the box unticked and hide the other three.
  Context().SetParameterValue("VolumesInfo", "C:\\|1073741824|0|0#L:\\|10737418240|5368709120|1#Q:\\|0|0|2#Z:\\|0|0|9");
  Context().SetParameterValue("SPCurrentVolume", "L:\\");
  sheet->Run([&] {
    ui::ListView& list = *Partitions().GetListWindow();
    EXPECT_EQ(ShowAll().GetCheck(), 0);
    EXPECT_EQ(ListRows(list, 4), (std::vector<std::string>{"L:\\|10|5|Lumivane"}));
    // The stored value is not the bare cell text: the root "L:\" gets "StoragePoolRoot" appended.
    EXPECT_EQ(Partitions().GetValueObject()->GetText(), "L:\\StoragePoolRoot") << "the current volume is chosen";
    EXPECT_EQ(Context().GetParameterValue("VolumeKind"), "Lumivane");
    // The box is set before its command is handed over, so that the control finds the new state
    // when it refills the list. The command returns false even though it was acted on.
    ShowAll().SetCheck(1);
    EXPECT_FALSE(Partitions().HandleCommand(1, Partitions().GetShowAllCheckBoxId()));
    EXPECT_EQ(ListRows(list, 4), (std::vector<std::string>{"Z:\\|0|0|Undefined", "Q:\\|0|0|CSV", "L:\\|10|5|Lumivane",
                                                       "C:\\|1|0|Local"}));
    // The choice follows the volume and not the row number: "L:\" was row 0 of the short list and
    // is row 2 of the full, reversed one.
    EXPECT_EQ(list.GetSelectionMark(), 2) << "the current volume again";
    // A mark of -1 means no row. Storing then has to empty both the value and the export, or the
    // earlier "Lumivane" would stay in the context.
    list.SetSelectionMark(-1);
    Partitions().StoreWindowValue();
    EXPECT_EQ(Partitions().GetValueObject()->GetText(), "");
    EXPECT_EQ(Context().GetParameterValue("VolumeKind"), "") << "a cleared choice clears the export";
  });
}

// A backup server of the model with pools whose records came in its messages.
class WizardServerListsBackupTest : public WizardServerListsTest {
 protected:
  void SetUp() override {
    WizardServerListsTest::SetUp();
    UseEnglish();
    // One server has a host name and the other an empty one, which gives the two forms of row text
    // checked below.
    first_ = SharedPtr<BackupServer>(new BackupServer(HostID("backup1", "10.9.0.1", "3266")));
    second_ = SharedPtr<BackupServer>(new BackupServer(HostID("", "10.9.0.2", "3266")));
    ASSERT_TRUE(GetBackupServersStorage().AddServer(first_));
    ASSERT_TRUE(GetBackupServersStorage().AddServer(second_));
    first_->OnConnection(0x55, {});
    // The clients list is what creates the pools, so it must arrive before any pool record. Ids
    // 11, 12 and 13 become indexes 0, 1 and 2, which PoolRecord uses to reach them; the count is
    // asserted first.
    Deliver(*first_, OSQ_BACKUP_SERVER_CLIENTS_LIST,
            CountedList({ClientEntry(kPool, 11, true), ClientEntry(kPool, 12, true), ClientEntry(kPool, 13, true)}),
            OSQ_BACKUP_SERVER_GET_CLIENTS);
    ASSERT_EQ(first_->GetStoragePoolCount(), 3);
    PoolRecord(0, 11, "Inactive", "D:\\Old", false, 1);
    PoolRecord(1, 12, "Weekly <A&B>", "E:\\Weekly", true, 5);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the list must treat the
    // number as unsigned to show it correctly.
    PoolRecord(2, 13, "Daily", "F:\\Daily", true, 4000000000u);
    ASSERT_TRUE(first_->GetStoragePool(1)->IsActive());
    ASSERT_EQ(GetBackupServersStorage().FindServerByAddress("10.9.0.1").Get(), first_.Get());
  }
  void TearDown() override {
    GetBackupServersStorage().RemoveServer(first_->GetHostID());
    GetBackupServersStorage().RemoveServer(second_->GetHostID());
  }
  // Hands over the payload as the answer to a pending command: `code` names the message,
  // `commandCode` the request it answers.
  static void Deliver(ICallbackNotify& to, uint32_t code, const Bytes& payload, uint32_t commandCode) {
    to.Notify(code, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()), Pending(commandCode));
  }
  // Builds a pool's record at fixed byte offsets: the name takes 128 bytes from 4 and so ends
  // where the path starts, at 132. The number to keep lies at 417, not a multiple of four, and is
  // written bytewise by offset. `index` and `id` must name the same pool, as 0 and 11 do.
  void PoolRecord(int index, uint32_t id, const std::string& name, const std::string& path, bool active,
                  uint32_t keep) {
    Bytes record(_ROOTINFO::kSize);
    backup_wire::WriteU32(record, 0, id);
    Text(record, 4, 128, name);
    Text(record, 132, 260, path);
    record[412] = active ? 3 : 0;
    backup_wire::WriteU32(record, 417, keep);
    Deliver(*first_->GetStoragePool(index), OSQ_STORAGE_INFO, record, OSQ_STORAGE_GET_INFO);
  }

  SharedPtr<BackupServer> first_;
  SharedPtr<BackupServer> second_;
};

TEST_F(WizardServerListsBackupTest, ServersAndTheActivePoolsOfTheOneNamed) {
  sheet->AddPage(R"(<page name="pools"><controls>
      <storageServersList id="servers" paramName="Server" autoSelectItem="true"/>
      <storagePoolList id="pools" paramName="Pool" autoSelectItem="true"/>
      <storagePoolList id="named" paramName="Named" backupServer="Chosen"/></controls></page>)");
  // Two ways to the same server: "pools" has no backupServer and goes by HostID, here an address,
  // while "named" reads the parameter called Chosen, here a host name.
  Context().SetParameterValue("HostID", "10.9.0.1");
  Context().SetParameterValue("Chosen", "backup1");
  sheet->Run([&] {
    const ui::ListView& servers = *sheet->ControlOf<WizardControlStorageServersList>(0, "servers").GetListWindow();
    EXPECT_EQ(servers.GetColumnText(0) + "|" + servers.GetColumnText(1), "IP|Name");
    EXPECT_EQ(ListRows(servers, 2), (std::vector<std::string>{" backup1 ( 10.9.0.1 ) : 3266|backup1", " 10.9.0.2 : 3266|"}));
    EXPECT_EQ(sheet->ControlOf<WizardControlStorageServersList>(0, "servers").GetValueObject()->GetText(),
              " backup1 ( 10.9.0.1 ) : 3266");
    auto& pools = sheet->ControlOf<WizardControlStoragePoolList>(0, "pools");
    const ui::ListView& list = *pools.GetListWindow();
    EXPECT_EQ(list.GetColumnText(2), "Maximum Number of stored Archives");
    // Active pools keep the order of the clients list, unlike the reversed volumes, and the name's
    // "<", "&" and ">" are shown as they came.
    EXPECT_EQ(ListRows(list, 3), (std::vector<std::string>{"Weekly <A&B>|E:\\Weekly|5", "Daily|F:\\Daily|4000000000"}))
        << "the inactive pool is left out";
    EXPECT_EQ(pools.GetValueObject()->GetText(), "Weekly <A&B>");
    EXPECT_EQ(ListRows(*sheet->ControlOf<WizardControlStoragePoolList>(0, "named").GetListWindow(), 1),
              (std::vector<std::string>{"Weekly <A&B>", "Daily"}))
        << "found by the parameter it names, by host name";
  });
}

TEST_F(WizardServerListsBackupTest, AServerTheModelDoesNotHoldLeavesThePoolsAsTheyAre) {
  sheet->AddPage(R"(<page name="pools"><controls>
      <storagePoolList id="pools" paramName="Pool" backupServer="Chosen"/></controls></page>)");
  // HostID names a server that does have active pools. Falling back to it would show two rows, so
  // an empty list proves that Chosen alone was used.
  Context().SetParameterValue("HostID", "10.9.0.1");
  Context().SetParameterValue("Chosen", "10.9.0.77");
  sheet->Run([&] {
    EXPECT_EQ(sheet->ControlOf<WizardControlStoragePoolList>(0, "pools").GetListWindow()->GetItemCount(), 0)
        << "only the named parameter counts";
  });
}

}  // namespace
