// The backup branch's items over model objects made from the server's records: the pool rows,
// the machine menus and fields, the archive rules, the job keys, the root's children and the
// menus of the folders and of a server that is not connected.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/base_image_info.h"
#include "console/backup/model/increment_image.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/storage_pool_records.h"
#include "console/backup/model/tests/record_fixtures.h"
#include "console/backup/model/tests/server_fixtures.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/backup_actions.h"
#include "console/controller/backup_operations.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/snapin_archives.h"
#include "console/tree/snapin_backups.h"
#include "console/tree/snapin_machines.h"
#include "console/tree/snapin_storage_pools.h"
#include "console/tree/tests/item_rows.h"
#include "console/tree/tests/menu_entries.h"
#include "platform/ui/menu/menu.h"

namespace {

using namespace backup_fixtures;
using tree_testing::Entries;

// The backup console's operations replaced by a record of the calls they get.
class RecordedOperations : public BackupOperations {
 public:
  bool RefreshBackupServer(const SharedPtr<BackupServer>&) override { return Call("refresh"); }
  void RefreshAllBackupServers() override { Call("refresh all"); }
  bool ClearStoragePool(const SharedPtr<StoragePoolInfo>&) override { return Call("clear"); }
  void RunConfigureStoragePoolWizard(const SharedPtr<BackupServer>&, const SharedPtr<StoragePoolInfo>&) override {
    Call("configure");
  }
  void RunAddDDTargetWizard(const SharedPtr<BackupServer>&, const SharedPtr<StoragePoolInfo>&) override {
    Call("add dd target");
  }
  void RunBackupWizard(const SharedPtr<BackupServer>& server, const SharedPtr<VirtualHostInfo>& machine) override {
    // The text tells which pointers were set: a server and a machine give "backup of a server of a
    // machine", neither gives plain "backup".
    Call(std::string("backup") + (server.Get() != nullptr ? " of a server" : "") + (machine.Get() != nullptr ? " of a machine" : ""));
  }
  void RunRestoreWizard(const SharedPtr<BackupServer>& server, const SharedPtr<VirtualHostInfo>& machine) override {
    Call(std::string("restore") + (server.Get() != nullptr ? " of a server" : "") + (machine.Get() != nullptr ? " of a machine" : ""));
  }
  bool RunMachineAction(const SharedPtr<BackupServer>&, const SharedPtr<VirtualHostInfo>&, int action) override {
    return Call("machine action " + std::to_string(action));
  }
  bool RunArchiveAction(const SharedPtr<Archive>&, const SharedPtr<BackupServer>&, int mode) override {
    return Call("archive action " + std::to_string(mode));
  }
  bool RemoveArchive(const SharedPtr<Archive>&, const SharedPtr<BackupServer>&) override { return Call("remove archive"); }
  void RunInstallBackupServerWizard() override { Call("install"); }
  void RunAddHyperVWizard() override { Call("add hyper-v"); }
  void RunAddESXServerWizard(const SharedPtr<BackupServer>&) override { Call("add esx"); }
  bool InitiateStopJob(const HostID&, const SharedPtr<JobInfo>&) override { return Call("stop job"); }
  bool LoginToBackupServer(const SharedPtr<BackupServer>&, bool) override { return Call("login"); }
  void DisconnectBackupServer(const SharedPtr<BackupServer>&) override { Call("disconnect"); }
  bool RemoveBackupServer(const SharedPtr<BackupServer>&) override { return Call("remove server"); }

  std::vector<std::string> calls;

 private:
  // Keeps the calls in their order and reports success, so that the code under test goes on with
  // what follows a successful operation. The void operations drop the result.
  bool Call(const std::string& what) {
    calls.push_back(what);
    return true;
  }
};

// Gives each test its own front controller and recorder. Items reach the controller through the
// global pointer that SetUp sets, and their commands end as texts in the recorder. The servers a
// test lists go into a storage outside the fixture, so TearDown has to empty it.
class BackupTreeItems : public ::testing::Test {
 protected:
  // The expected texts, such as "active" or "not valid", are the English ones.
  static void SetUpTestSuite() { UseEnglish(); }
  void SetUp() override {
    SetFrontController(&controller_);
    controller_.GetBackupActions().SetOperations(operations_);
  }
  // The calls made since the last look.
  std::vector<std::string> Calls() {
    // Swapping leaves the recorder empty, so each check covers only the commands since the
    // previous one and also fails on a call too many.
    std::vector<std::string> calls;
    calls.swap(operations_->calls);
    return calls;
  }
  // The global pointer is cleared before the fixture's members are destroyed, as it would
  // otherwise be left pointing at a dead controller. The listed servers are removed from the front
  // until none is left, so that the next test starts with an empty storage.
  void TearDown() override {
    controller_.GetBackupActions().SetOperations({});
    SetFrontController(nullptr);
    BackupServersStorage& servers = GetBackupServersStorage();
    while (servers.GetCount() > 0) servers.RemoveServer(servers.GetServer(0)->GetHostID());
  }

  // A pool of the client list (online or not) given its record.
  static SharedPtr<StoragePoolInfo> Pool(bool online, uint32_t type, uint64_t size, uint8_t state,
                                         const std::string& name = "P1") {
    // The pool is built in two steps: the client entry makes the object and says whether it is
    // online, then Notify hands it the full record. Without the second step it would have none of
    // the values written into `record`.
    BACKUP_SERVER_CLIENT_INFO client;
    backup_wire::WriteU32(client.bytes, 0, 1);
    backup_wire::WriteU32(client.bytes, 4, 31);
    client.bytes[8] = online ? 1 : 0;
    SharedPtr<StoragePoolInfo> pool(new StoragePoolInfo(client, 1, 2));
    // The fields are packed without padding: the name takes bytes 4 to 131, the path 132 to 391,
    // the type 392 to 395 and the size 396 to 403. That is why the single byte at 412 is followed
    // at once by a 32-bit value at 413.
    Bytes record(_ROOTINFO::kSize);
    backup_wire::WriteU32(record, 0, 7);
    Text(record, 4, 128, name);
    Text(record, 132, 260, "D:\\Pool");
    backup_wire::WriteU32(record, 392, type);
    backup_wire::WriteU64(record, 396, size);
    backup_wire::WriteU64(record, 404, size / 2);
    record[412] = state;
    backup_wire::WriteU32(record, 413, 14);
    backup_wire::WriteU32(record, 417, 5);
    pool->Notify(OSQ_STORAGE_INFO, 0, 0, record.data(), static_cast<uint32_t>(record.size()),
                 Pending(OSQ_STORAGE_GET_INFO));
    return pool;
  }
  // The machine's name and host name are fixed to "web" and "hv1", so all machines made here count
  // as the same one (web@hv1), whatever their type, state or address.
  static SharedPtr<VirtualHostInfo> MachineOf(uint32_t hostType, uint32_t state, const std::string& address,
                                              const std::string& os = "Windows", uint64_t fullSize = 0,
                                              uint32_t memory = 0) {
    Bytes record(PARAM_OSQ_CLIENT_VHOST_INFO::kSize);
    backup_wire::WriteU32(record, PARAM_OSQ_CLIENT_VHOST_INFO::kHostTypeOffset, hostType);
    Text(record, PARAM_OSQ_CLIENT_VHOST_INFO::kNameOffset, PARAM_OSQ_CLIENT_VHOST_INFO::kNameSpan, "web");
    Text(record, PARAM_OSQ_CLIENT_VHOST_INFO::kIpOffset, PARAM_OSQ_CLIENT_VHOST_INFO::kIpSpan, address);
    Text(record, PARAM_OSQ_CLIENT_VHOST_INFO::kOsOffset, PARAM_OSQ_CLIENT_VHOST_INFO::kOsSpan, os);
    backup_wire::WriteU32(record, PARAM_OSQ_CLIENT_VHOST_INFO::kStateOffset, state);
    backup_wire::WriteU32(record, PARAM_OSQ_CLIENT_VHOST_INFO::kMemoryOffset, memory);
    backup_wire::WriteU64(record, PARAM_OSQ_CLIENT_VHOST_INFO::kFullSizeOffset, fullSize);
    Text(record, PARAM_OSQ_CLIENT_VHOST_INFO::kHostNameOffset, PARAM_OSQ_CLIENT_VHOST_INFO::kHostNameSpan, "hv1");
    return SharedPtr<VirtualHostInfo>(new VirtualHostInfo(RecordOf<PARAM_OSQ_CLIENT_VHOST_INFO>(record)));
  }
  // The popup's entries; none for an item without a menu.
  static std::vector<std::string> MenuOf(const SharedPtr<SnapinItem>& item) {
    ui::Menu menu;
    // The entries hang in the first sub-menu of the loaded menu. Each comes out as its command id
    // with + when enabled and - when grayed; entries of a nested menu have a leading space.
    if (!item->FillContextMenu(menu, 0) || menu.GetSubMenu(0) == nullptr) return {};
    return Entries(*menu.GetSubMenu(0));
  }
  ConsoleFrontController controller_;
  const std::shared_ptr<RecordedOperations> operations_ = std::make_shared<RecordedOperations>();

  static std::vector<int> KindsOf(const SharedPtr<SnapinItem>& item, int mode) {
    std::vector<SharedPtr<SnapinItem>> children;
    item->GetChildren(children, mode);
    std::vector<int> kinds;
    for (const SharedPtr<SnapinItem>& child : children) kinds.push_back(child->GetKind());
    return kinds;
  }
};

// Each pool is shown twice, under parent 0 and under the archives. No server is listed in the
// storage, so the archives' row does not exist in any of the cases, while the other one follows
// the pool's online flag.
TEST_F(BackupTreeItems, PoolRowsShowTheirFieldsAndStateAndAreNamedWithTheirServerBelowTheArchives) {
  const HostID host("", "10.0.0.5", "9090");
  const struct {
    bool online;
    uint32_t type;
    uint64_t size;
    uint8_t state;
    const char* sizeText;
    const char* typeText;
    const char* stateText;
  } rows[] = {
      {true, 0, 3ull << 29, 3, "1 GB", "VHD", "active"},       // 1.5 x 1024^3: the fraction dropped
      {true, 1, 0, 3, "0 GB", "VMDK", "active"},
      {true, 3, 5ull << 30, 0, "5 GB", "", "not valid"},       // an unknown type, an inactive pool
      {false, 2, 1ull << 30, 3, "1 GB", "ISCSI", "active"},
  };
  for (const auto& row : rows) {
    const SharedPtr<StoragePoolInfo> pool = Pool(row.online, row.type, row.size, row.state);
    const SharedPtr<SnapinItem> listed = GetSnapinsStorage().CreateStoragePoolItem(pool, host, 0);
    const SharedPtr<SnapinItem> archived =
        GetSnapinsStorage().CreateStoragePoolItem(pool, host, SnapinItem::kArchivesList);
    SCOPED_TRACE(row.sizeText);
    EXPECT_EQ(listed->GetFieldValue("STORAGE_POOL_SIZE"), row.sizeText);
    EXPECT_EQ(listed->GetFieldValue("STORAGE_POOL_TYPE"), row.typeText);
    // Of the states tried, 3 reads as active and 0 as not valid; the online flag has no part in
    // it, as the fourth row shows.
    EXPECT_EQ(listed->GetFieldValue("STORAGE_POOL_STATE"), row.stateText);
    EXPECT_EQ(listed->GetFieldValue("STORAGE_POOL_NAME"), "P1");
    EXPECT_EQ(listed->GetFieldValue("storage_pool_name"), "") << "keys keep their case";
    EXPECT_EQ(listed->GetFieldValue("NAME_COMMON"), "");
    EXPECT_EQ(listed->GetFieldValue("SNAPIN_FIELD_STORAGE_POOL_KEEP_TIME"), "14");
    EXPECT_EQ(listed->GetFieldValue("SNAPIN_FIELD_STORAGE_POOL_KEEP_COUNT"), "5");
    EXPECT_EQ(listed->GetDisplayName(), "P1");
    // The name gets the server's address without the port, since pools of several servers can meet
    // below the archives.
    EXPECT_EQ(archived->GetDisplayName(), "P1(10.0.0.5)");
    EXPECT_EQ(listed->IsExist(), row.online) << "an unavailable pool gets no row";
    EXPECT_FALSE(archived->IsExist()) << "below the archives only while its server is connected";
    EXPECT_EQ(MenuOf(listed), (std::vector<std::string>{"33422+", "33753+", "33761+", "32814+"}));
  }
}

TEST_F(BackupTreeItems, TwoPoolsOfOneServerAreTwoRowsAndAPoolOfAGoneServerRunsNoCommand) {
  const HostID host("", "10.0.0.5", "9090");
  const SharedPtr<StoragePoolInfo> first = Pool(true, 0, 0, 3, "P1");
  const SharedPtr<StoragePoolInfo> second = Pool(true, 0, 0, 3, "P2");
  // Pool writes 7 at the start of each record. This second notification puts 8 there, so that the
  // two pools differ in that value and not only by name.
  Bytes record(_ROOTINFO::kSize);
  backup_wire::WriteU32(record, 0, 8);
  Text(record, 4, 128, "P2");
  second->Notify(OSQ_STORAGE_INFO, 0, 0, record.data(), static_cast<uint32_t>(record.size()), Pending(OSQ_STORAGE_GET_INFO));
  const SharedPtr<SnapinItem> a = GetSnapinsStorage().CreateStoragePoolItem(first, host, SnapinItem::kArchivesList);
  const SharedPtr<SnapinItem> b = GetSnapinsStorage().CreateStoragePoolItem(second, host, SnapinItem::kArchivesList);
  EXPECT_FALSE(a->IsEqual(b)) << "one row of two would hide the second pool";
  EXPECT_TRUE(a->IsEqual(GetSnapinsStorage().CreateStoragePoolItem(first, host, SnapinItem::kArchivesList)));
  EXPECT_FALSE(a->IsEqual(GetSnapinsStorage().CreateStoragePoolItem(first, host, 0))) << "another parent";
  // No server of that identity is listed: every command is taken and none runs.
  for (unsigned command : {33753u, 33761u, 33422u, 32814u}) EXPECT_TRUE(a->OnCommand(command));
  EXPECT_TRUE(Calls().empty());
  // Listed and connected: each reaches its action.
  const SharedPtr<BackupServer> server(new BackupServer(host));
  // The same item is used again: it finds its server by id when a command comes, so listing the
  // connected server now is enough to make the commands run.
  server->SetState(BackupServer::kStateConnected);
  ASSERT_TRUE(GetBackupServersStorage().AddServer(server));
  for (unsigned command : {33753u, 33761u, 33422u, 32814u, 99u}) EXPECT_TRUE(a->OnCommand(command));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"add dd target", "refresh", "clear", "configure", "refresh"}));
}

TEST_F(BackupTreeItems, MachinesArchivesFoldersAndJobsHandTheirCommandsToTheirActions) {
  const SharedPtr<BackupServer> server(new BackupServer(HostID("", "10.0.0.5", "9090")));
  server->SetState(BackupServer::kStateConnected);
  ASSERT_TRUE(GetBackupServersStorage().AddServer(server));
  const SharedPtr<SnapinItem> machine = GetSnapinsStorage().CreateMachineItem(server, MachineOf(2, 2, "10.0.0.7"));
  // The seven machine actions get their numbers from the command, 33671 giving 1 and 33686 giving
  // 7; 33406 and 33430 open the wizards with both server and machine. Command 1 is unknown: it is
  // taken but leaves no call, hence nine calls for ten commands.
  for (unsigned command : {33671u, 33673u, 33679u, 33680u, 33682u, 33684u, 33686u, 33406u, 33430u, 1u}) {
    EXPECT_TRUE(machine->OnCommand(command));
  }
  EXPECT_EQ(Calls(), (std::vector<std::string>{"machine action 1", "machine action 2", "machine action 3",
                                               "machine action 4", "machine action 5", "machine action 6",
                                               "machine action 7", "backup of a server of a machine",
                                               "restore of a server of a machine"}));
  auto* image = new BaseImageInfo(RecordOf<_BASEIMAGEINFO>(BaseImage("base", "web@hv1")),
                                  RecordOf<ArchiveMachineRecord>(Machine("web", "web@hv1")));
  const SharedPtr<SnapinItem> archive = GetSnapinsStorage().CreateArchiveItem(SharedPtr<Archive>(image), {}, server);
  // Five commands make six calls, because the removal is followed by a refresh.
  for (unsigned command : {33756u, 33698u, 33754u, 33803u, 33760u}) EXPECT_TRUE(archive->OnCommand(command));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"archive action 0", "archive action 1", "archive action 2",
                                               "archive action 3", "remove archive", "refresh"}));
  const SharedPtr<SnapinItem> root(new SnapinBackups());
  // Started from the root, the backup and restore wizards get neither a server nor a machine, so
  // their calls are recorded without an addition.
  for (unsigned command : {33780u, 33813u, 33814u, 33697u, 33425u, 32814u}) EXPECT_TRUE(root->OnCommand(command));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"install", "add esx", "add hyper-v", "backup", "restore", "refresh all"}));
  const SharedPtr<SnapinItem> backupServer = GetSnapinsStorage().CreateBackupServerItem(server);
  // Two of the six commands leave no call: 33434, which connects, because the server is connected
  // already, and 33422, because no pool is there to configure.
  for (unsigned command : {33434u, 33401u, 33415u, 33422u, 33697u, 33425u}) EXPECT_TRUE(backupServer->OnCommand(command));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"disconnect", "remove server", "backup of a server", "restore of a server"}))
      << "no login while connected, no configuration without a pool";
  // The item looks at the state of the shared server object when a command comes, so the same item
  // now logs in on 33434 and ignores 32814.
  server->SetState(BackupServer::kStateNotConnected);
  EXPECT_TRUE(backupServer->OnCommand(33434));
  EXPECT_TRUE(backupServer->OnCommand(32814));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"login"})) << "no refresh while not connected";
  const SharedPtr<JobInfo> job(new JobInfo(RecordOf<tagPAIREDPERFINFO>(JobRecord(17, "web", 0, 0)), AgentEntry(3)));
  EXPECT_TRUE(GetSnapinsStorage().CreateJobItem(job, server, "HV1")->OnCommand(33665));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"stop job"}));
}

TEST_F(BackupTreeItems, MachineMenusFollowTheHostTypeTheStateAndTheAddress) {
  const struct {
    uint32_t hostType;
    uint32_t state;
    const char* address;
    std::vector<std::string> actions;  // 33671 33673 33680 33682 33684 33679 33686, then remote desktop
  } rows[] = {
      {2, 2, "10.1.2.3", {"33671-", "33673+", "33680+", "33682+", "33684+", "33679+", "33686-", "33690+"}},
      {2, 2, "1.2", {"33671-", "33673+", "33680+", "33682+", "33684+", "33679+", "33686-", "33690-"}},
      {10, 2, "10.1.2.3", {"33671-", "33673+", "33680+", "33682+", "33684+", "33679+", "33686-", "33690+"}},
      {11, 2, "10.1.2.3", {"33671-", "33673+", "33680-", "33682-", "33684-", "33679-", "33686-", "33690+"}},
      {11, 2, "abc", {"33671-", "33673+", "33680-", "33682-", "33684-", "33679-", "33686-", "33690-"}},
      {2, 3, "10.1.2.3", {"33671+", "33673-", "33680-", "33682-", "33684-", "33679-", "33686-", "33690-"}},
      {11, 3, "10.1.2.3", {"33671+", "33673-", "33680-", "33682-", "33684-", "33679-", "33686-", "33690-"}},
      {2, 32768, "10.1.2.3", {"33671-", "33673-", "33680-", "33682-", "33684-", "33679-", "33686+", "33690-"}},
      {10, 32769, "10.1.2.3", {"33671-", "33673-", "33680-", "33682-", "33684-", "33679-", "33686+", "33690-"}},
      {11, 32768, "10.1.2.3", {"33671-", "33673-", "33680-", "33682-", "33684-", "33679-", "33686-", "33690-"}},
  };
  for (const auto& row : rows) {
    const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateMachineItem({}, MachineOf(row.hostType, row.state, row.address));
    const std::vector<std::string> entries = MenuOf(item);
    SCOPED_TRACE("host type " + std::to_string(row.hostType) + " state " + std::to_string(row.state) + " " + row.address);
    // This check is fatal because the fixed indexes below would read past the end of a shorter
    // list.
    ASSERT_EQ(entries.size(), 14u);
    // Backup on, restore off without archives; the sub-menu's seven; clone, removal, desktop, refresh.
    EXPECT_EQ(entries[0], "33406+");
    EXPECT_EQ(entries[1], "33430-");
    // Entry 2, the sub-menu's own line, is passed over. Entries 3 to 9 are the seven inside it,
    // and their leading space comes from being one level down.
    const std::vector<std::string> actions(entries.begin() + 3, entries.begin() + 10);
    for (std::size_t i = 0; i < actions.size(); ++i) EXPECT_EQ(actions[i], " " + row.actions[i]);
    EXPECT_EQ(entries[10], "33778+");
    EXPECT_EQ(entries[11], row.state == 3 ? "33777+" : "33777-");
    EXPECT_EQ(entries[12], row.actions[7]);
    EXPECT_EQ(entries[13], "32814+");
  }
}

TEST_F(BackupTreeItems, MachineFieldsShowReceivingForMissingTextsAndTheSizeInGigabytes) {
  // An empty text reads as still being received, but a zero number is shown as a number: memory as
  // "0" and the size as " 0.0 GB".
  const SharedPtr<SnapinItem> empty = GetSnapinsStorage().CreateMachineItem({}, MachineOf(2, 2, "", "", 0, 0));
  EXPECT_EQ(empty->GetFieldValue("MACHINE_OS"), "Receiving...");
  EXPECT_EQ(empty->GetFieldValue("MACHINE_IP"), "Receiving...");
  EXPECT_EQ(empty->GetFieldValue("MACHINE_MEMORY"), "0");
  EXPECT_EQ(empty->GetFieldValue("SNAPIN_FIELD_MACHINE_FULL_SIZE"), " 0.0 GB");
  const SharedPtr<SnapinItem> full =
      GetSnapinsStorage().CreateMachineItem({}, MachineOf(11, 2, "10.0.0.7", "Linux", 1ull << 30, 4096));
  // 1ull << 30 is 1024^3 bytes, so exactly one unit is shown, with a dot and a leading space; the
  // memory is passed through as 4096 with no unit.
  EXPECT_EQ(full->GetFieldValue("SNAPIN_FIELD_MACHINE_FULL_SIZE"), " 1.0 GB");
  EXPECT_EQ(full->GetFieldValue("MACHINE_NAME"), "web");
  EXPECT_EQ(full->GetFieldValue("MACHINE_OS"), "Linux");
  EXPECT_EQ(full->GetFieldValue("MACHINE_IP"), "10.0.0.7");
  EXPECT_EQ(full->GetFieldValue("MACHINE_MEMORY"), "4096");
  EXPECT_EQ(full->GetFieldValue("HYPERVISOR_NAME"), "ESX");
  EXPECT_EQ(full->GetFieldValue("NAME_COMMON"), "");
  EXPECT_EQ(full->GetDisplayName(), "web");
  // The other machine differs in type, state and address; equality looks at none of them.
  EXPECT_TRUE(full->IsEqual(GetSnapinsStorage().CreateMachineItem({}, MachineOf(2, 3, ""))))
      << "the same name@host";
}

// The size is cut to whole units before it is printed, so the digit after the comma is 0 in each
// case: 12 + 3.5 units make 15.5 and read "15,0", and 999ull << 20, just under one unit, reads "
// 0,0". A one-digit number is padded to two places; four digits widen the text instead of being
// cut.
TEST_F(BackupTreeItems, ArchiveSizesKeepTheirFieldWidthWithACommaAndTheUnit) {
  EXPECT_EQ(ArchiveSizeText(12ull << 30), "12,0 GB");
  EXPECT_EQ(ArchiveSizeText((12ull << 30) + (7ull << 29)), "15,0 GB");
  EXPECT_EQ(ArchiveSizeText(999ull << 20), " 0,0 GB");
  EXPECT_EQ(ArchiveSizeText(0), " 0,0 GB");
  EXPECT_EQ(ArchiveSizeText(1234ull << 30), "1234,0 GB");
}

TEST_F(BackupTreeItems, OnlyTheNewestIncrementOrABaseImageCanBeRemoved) {
  // The raw pointer is kept beside the SharedPtr because AddIncrement is called on the derived
  // type; it stays valid as long as `base` owns the image.
  auto* image = new BaseImageInfo(RecordOf<_BASEIMAGEINFO>(BaseImage("base", "web@hv1")),
                                   RecordOf<ArchiveMachineRecord>(Machine("web", "web@hv1")));
  const SharedPtr<Archive> base(image);
  std::vector<SharedPtr<Archive>> increments;
  // The increments are added in number order, so index 2 holds number 3, the newest.
  for (int number : {1, 2, 3}) {
    increments.emplace_back(new IncrementImage(RecordOf<_INCREMENTINFO>(Increment("inc" + std::to_string(number), number)), *image));
    image->AddIncrement(increments.back());
  }
  // Removable means that the archive's menu has its six entries and the fifth, 33760, is enabled.
  // The size is tested first so that entries[4] is not read from a shorter list.
  const auto removable = [&](const SharedPtr<Archive>& archive) {
    const std::vector<std::string> entries = MenuOf(GetSnapinsStorage().CreateArchiveItem(archive, {}, {}));
    return entries.size() == 6 && entries[4] == "33760+";
  };
  EXPECT_TRUE(removable(base));
  EXPECT_TRUE(removable(increments[2]));
  EXPECT_FALSE(removable(increments[1]));
  EXPECT_FALSE(removable(increments[0]));
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateArchiveItem(base, {}, {});
  EXPECT_EQ(KindsOf(item, 1).size(), 3u) << "its increments, in the tree";
  EXPECT_EQ(KindsOf(item, 2).size(), 3u) << "and in lists";
  EXPECT_EQ(item->GetFieldValue("ARCHIVE_NAME"), "base");
  EXPECT_EQ(item->GetFieldValue("SNAPIN_FIELD_ARCHIVE_MACHINE_GUID"), "web@hv1");
  EXPECT_EQ(item->GetFieldValue("SNAPIN_FIELD_ARCHIVES_SP_NAME"), "") << "listed without a pool";
  EXPECT_EQ(item->GetFieldValue("NAME_COMMON"), "");
  ui::Image icon;
  EXPECT_EQ(item->GetImage(icon), 33696);
  EXPECT_EQ(GetSnapinsStorage().CreateArchiveItem(increments[0], {}, {})->GetImage(icon), 33929);
  // A marked archive keeps its row but has no menu.
  const SharedPtr<Archive> marked(new BaseImageInfo(
      RecordOf<_BASEIMAGEINFO>(BaseImage("gone", "web@hv1", "VHD", "C:\\pool\\gone.vhd", kArchiveMark)),
      RecordOf<ArchiveMachineRecord>(Machine("web", "web@hv1"))));
  const SharedPtr<SnapinItem> markedItem = GetSnapinsStorage().CreateArchiveItem(marked, {}, {});
  EXPECT_FALSE(markedItem->IsExist());
  EXPECT_TRUE(MenuOf(markedItem).empty());
}

TEST_F(BackupTreeItems, AJobIsKeyedByItsServersAddressItsHostTextAndItsId) {
  Bytes record = JobRecord(17, "web", 0, 0);
  const SharedPtr<JobInfo> job(new JobInfo(RecordOf<tagPAIREDPERFINFO>(record), AgentEntry(3)));
  const SharedPtr<BackupServer> server(new BackupServer(HostID("", "192.168.1.5", "9090")));
  EXPECT_EQ(SnapinJob::BuildUniqueKey(server, "HV1", job), "192.168.1.5:HV1:17");
  EXPECT_EQ(SnapinJob::BuildUniqueKey({}, "HV1", job), "");
  EXPECT_EQ(SnapinJob::BuildUniqueKey(server, "HV1", {}), "");
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateJobItem(job, server, "HV1");
  EXPECT_EQ(item->GetUniqueKey(), "192.168.1.5:HV1:17");
  EXPECT_EQ(item->GetDisplayName(), "");
  EXPECT_EQ(item->GetFieldValue("NAME_COMMON"), "");
  EXPECT_EQ(MenuOf(item), (std::vector<std::string>{"33665+", "32814+"}));
  // The same id of another machine is another job.
  Text(record, tagPAIREDPERFINFO::kMachineIdentifierOffset, tagPAIREDPERFINFO::kMachineIdentifierSpan, "db@hv1");
  // The changed record keeps id 17 and differs only in the machine identifier, which is not part
  // of the unique key; IsEqual therefore has to compare the machine too.
  const SharedPtr<JobInfo> other(new JobInfo(RecordOf<tagPAIREDPERFINFO>(record), AgentEntry(3)));
  EXPECT_FALSE(item->IsEqual(GetSnapinsStorage().CreateJobItem(other, server, "HV1")));
  // The host text is part of the key but not of the comparison: the same job shown with "HV2" is
  // still equal.
  EXPECT_TRUE(item->IsEqual(GetSnapinsStorage().CreateJobItem(job, server, "HV2")));
}

TEST_F(BackupTreeItems, TheRootHasTwoChildrenWithoutServersAndFourInOrderWithOne) {
  const SharedPtr<SnapinItem> root(new SnapinBackups());
  // The root is made with new and not by the registry, so its texts have to be loaded by hand
  // before the row is read.
  root->Localize(0);
  EXPECT_EQ(tree_testing::RowOf(*root), "3600 Backup Infrastructure, 33421, 33431");
  // Without a listed server the archives and the backup servers folder are missing. They come with
  // the first server, connected or not; the archives then stand in front and the folder at the
  // end.
  EXPECT_EQ(KindsOf(root, 1), (std::vector<int>{SnapinItem::kEsxServerGroup, SnapinItem::kHyperVServerGroup}));
  EXPECT_TRUE(KindsOf(root, 2).empty());
  // Without servers both groups stand, empty, their wizards grayed.
  for (const SharedPtr<SnapinItem>& group : {GetSnapinsStorage().CreateHyperVServerGroupItem(),
                                             GetSnapinsStorage().CreateESXServersGroupItem()}) {
    EXPECT_TRUE(group->IsExist());
    EXPECT_TRUE(KindsOf(group, 1).empty());
    EXPECT_TRUE(KindsOf(group, 2).empty());
    const std::vector<std::string> entries = MenuOf(group);
    // Entry 0, the group's own wizard, and entry 3, the refresh, are left out here: just backup
    // and restore are checked as grayed.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1], "33697-");
    EXPECT_EQ(entries[2], "33425-");
  }
  // The server is listed but not set to connected: being listed is enough for the folders, while
  // the archives need a connection to have children.
  const SharedPtr<BackupServer> server(new BackupServer(HostID("", "127.0.0.1", "9090")));
  ASSERT_TRUE(GetBackupServersStorage().AddServer(server));
  EXPECT_EQ(KindsOf(root, 1), (std::vector<int>{SnapinItem::kArchivesList, SnapinItem::kEsxServerGroup,
                                                SnapinItem::kHyperVServerGroup, SnapinItem::kBackupServersList}));
  const SharedPtr<SnapinItem> folder = GetSnapinsStorage().CreateBackupServersItem();
  EXPECT_EQ(KindsOf(folder, 1), (std::vector<int>{SnapinItem::kBackupServer}));
  EXPECT_TRUE(folder->IsExist());
  EXPECT_TRUE(GetSnapinsStorage().CreateArchivesItem()->IsExist());
  EXPECT_TRUE(KindsOf(GetSnapinsStorage().CreateArchivesItem(), 1).empty()) << "no connected server";
}

// One item is followed through the server's states. It holds the server object and not a copy of
// its state, so menu and children change without making the item anew.
TEST_F(BackupTreeItems, ADisconnectedServerHasNoChildrenAndOffersOnlyConnectAndRemove) {
  const SharedPtr<BackupServer> server(new BackupServer(HostID("", "127.0.0.1", "9090")));
  ASSERT_TRUE(GetBackupServersStorage().AddServer(server));
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateBackupServerItem(server);
  EXPECT_EQ(item->GetDisplayName(), server->GetHostID().GetValueText());
  EXPECT_TRUE(KindsOf(item, 1).empty());
  EXPECT_TRUE(KindsOf(item, 2).empty());
  EXPECT_EQ(MenuOf(item),
            (std::vector<std::string>{"33434+", "33401-", "33415+", "33422-", "33697-", "33425-", "32814-"}));
  server->SetState(BackupServer::kStateConnected);
  EXPECT_EQ(MenuOf(item),
            (std::vector<std::string>{"33434-", "33401+", "33415+", "33422+", "33697+", "33425+", "32814+"}));
  // Mode 1 gives the three folders below the server; mode 2 gives a single item of kind
  // kBackupServer instead of the folders.
  EXPECT_EQ(KindsOf(item, 1), (std::vector<int>{SnapinItem::kStoragePools, SnapinItem::kHyperVServers,
                                                SnapinItem::kEsxServers}));
  EXPECT_EQ(KindsOf(item, 2), (std::vector<int>{SnapinItem::kBackupServer}));
  // The host groups offer their wizards while a server is connected; the root only while one knows a host.
  EXPECT_EQ(MenuOf(GetSnapinsStorage().CreateHyperVServerGroupItem()),
            (std::vector<std::string>{"33814+", "33697+", "33425+", "32814+"}));
  server->SetState(BackupServer::kStateNotConnected);
  EXPECT_EQ(MenuOf(GetSnapinsStorage().CreateESXServersGroupItem()),
            (std::vector<std::string>{"33813+", "33697-", "33425-", "32814+"}));
}

TEST_F(BackupTreeItems, TheDownloadEntryGoesWhileAnInstallerPackageIsThere) {
  const SharedPtr<SnapinItem> root(new SnapinBackups());
  root->Localize(0);
  // Index 5, 33689, is the download entry. The root grays 33697 and 33425 because no host is
  // known. The list holds only while neither installer package is on the disk.
  const std::vector<std::string> offered{"33813+", "33814+", "33780+", "33697-", "33425-", "33689+", "32814+"};
  EXPECT_EQ(MenuOf(root), offered);
  EXPECT_EQ(MenuOf(GetSnapinsStorage().CreateBackupServersItem()),
            (std::vector<std::string>{"33813+", "33814+", "33780+", "33697+", "33425+", "33689+", "32814+"}))
      << "the folder's wizards stay: it has no host rule";
  // Each of the two packages is tried alone: the file is removed before the next turn, so either
  // one is shown to be enough.
  for (bool x86 : {false, true}) {
    const std::string package = GetConfigurationManager().GetBackupInstallerPath(x86);
    // The temporary stream creates an empty file and closes it at the end of the statement, so it
    // is the file's presence that counts and not its content.
    ASSERT_TRUE(std::ofstream(package).good()) << package;
    std::vector<std::string> without = offered;
    without.erase(without.begin() + 5);
    EXPECT_EQ(MenuOf(root), without) << package;
    std::remove(package.c_str());
  }
}

}  // namespace
