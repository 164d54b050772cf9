// Storage pools and their archives, filled from byte fixtures of the server's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "console/backup/client/client_entries.h"
#include "console/backup/model/base_image_info.h"
#include "console/backup/model/storage_pool_info.h"
#include "record_fixtures.h"

namespace {

using namespace backup_fixtures;

class BackupRecordsPool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglish(); }

  BackupRecordsPool() : pool_(Client(), 0x51, 0x52) {}
  static BACKUP_SERVER_CLIENT_INFO Client() {
    BACKUP_SERVER_CLIENT_INFO client;
    backup_wire::WriteU32(client.bytes, 0, 1);
    backup_wire::WriteU32(client.bytes, 4, 31);
    client.bytes[8] = 1;
    return client;
  }
  // Delivers the message for a new pending command of `commandCode`; the command.
  SharedPtr<QuarlenCommand> Deliver(uint32_t code, const Bytes& payload, uint32_t commandCode) {
    const SharedPtr<QuarlenCommand> command = Pending(commandCode);
    pool_.Notify(code, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()), command);
    return command;
  }

  StoragePoolInfo pool_;
};

TEST_F(BackupRecordsPool, PoolRecordFields) {
  Bytes record(_ROOTINFO::kSize);
  backup_wire::WriteU32(record, 0, 7);
  Text(record, 4, 128, "Pool \xC3\xA9t\xC3\xA9");
  Text(record, 132, 260, "D:\\Backups");
  backup_wire::WriteU32(record, 392, 1);
  backup_wire::WriteU64(record, 396, 5ull << 30);
  backup_wire::WriteU64(record, 404, 1ull << 30);
  record[412] = 3;
  backup_wire::WriteU32(record, 413, 14);
  backup_wire::WriteU32(record, 417, 5);
  Text(record, 681, 1024, "weekly");
  EXPECT_EQ(pool_.GetIDText(), "0") << "zero until the first record";
  EXPECT_FALSE(pool_.IsActive());
  const SharedPtr<QuarlenCommand> command = Deliver(OSQ_STORAGE_INFO, record, OSQ_STORAGE_GET_INFO);
  EXPECT_TRUE(command->IsHandled());
  EXPECT_TRUE(command->GetResponse()->IsSucceeded());
  EXPECT_EQ(pool_.GetIDText(), "7");
  EXPECT_TRUE(pool_.IsID("7"));
  EXPECT_FALSE(pool_.IsID("07"));
  EXPECT_FALSE(pool_.IsID("7 "));
  EXPECT_EQ(pool_.GetName(), "Pool \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(pool_.GetPath(), "D:\\Backups");
  EXPECT_EQ(pool_.GetDescription(), "weekly");
  EXPECT_EQ(pool_.GetTypeText(), "VMDK");
  EXPECT_EQ(pool_.GetSize(), 5ull << 30);
  EXPECT_EQ(pool_.GetUsedSize(), 1ull << 30);
  EXPECT_TRUE(pool_.IsActive());
  EXPECT_EQ(pool_.GetPolicy().GetKeepPeriod(), 14u);
  EXPECT_EQ(pool_.GetPolicy().GetKeepCount(), 5u);
  const _ROOTINFO info = pool_.GetInfo();
  EXPECT_TRUE(std::equal(record.begin(), record.end(), info.bytes.begin()))
      << "the record unchanged";
  EXPECT_EQ(pool_.GetClientID(), 31u);
  EXPECT_TRUE(pool_.IsOnline());
  EXPECT_EQ(pool_.GetConnection(), 0x51u);
  EXPECT_EQ(pool_.GetSessionID(), 0x52u);

  const struct {
    uint32_t type;
    const char* text;
  } types[] = {{0, "VHD"}, {1, "VMDK"}, {2, "ISCSI"}, {3, ""}, {0xFFFFFFFF, ""}};
  for (const auto& t : types) {
    backup_wire::WriteU32(record, 392, t.type);
    Deliver(OSQ_STORAGE_INFO, record, OSQ_STORAGE_GET_INFO);
    EXPECT_EQ(pool_.GetTypeText(), t.text) << t.type;
  }
  record[412] = 2;
  Deliver(OSQ_STORAGE_INFO, record, OSQ_STORAGE_GET_INFO);
  EXPECT_FALSE(pool_.IsActive());
}

TEST_F(BackupRecordsPool, AShortPoolRecordIsDroppedAndTheOldOneStays) {
  Bytes record(_ROOTINFO::kSize);
  backup_wire::WriteU32(record, 0, 9);
  Deliver(OSQ_STORAGE_INFO, record, OSQ_STORAGE_GET_INFO);
  record.pop_back();
  backup_wire::WriteU32(record, 0, 10);
  const SharedPtr<QuarlenCommand> command = Deliver(OSQ_STORAGE_INFO, record, OSQ_STORAGE_GET_INFO);
  EXPECT_FALSE(command->IsHandled());
  EXPECT_EQ(pool_.GetIDText(), "9");
}

TEST_F(BackupRecordsPool, VolumeMessagesReplaceTheListWhole) {
  Bytes two = Volume(u"C:\\", 100, 40, 0x01);
  Append(two, Volume(u"E:\\", 300, 200, 0x06));
  ASSERT_EQ(two.size(), 1620u);
  EXPECT_EQ(pool_.GetVolumesText("#", "|"), "");
  const SharedPtr<QuarlenCommand> command =
      Deliver(OSQ_STORAGE_VOLUMES_INFO, two, OSQ_STORAGE_GET_VOLUMES);
  EXPECT_TRUE(command->IsHandled());
  const SharedPtr<VolumeList> before = pool_.GetVolumes();
  ASSERT_EQ(before->size(), 2u);
  EXPECT_EQ((*before)[1]->GetName(), "E:\\");
  EXPECT_EQ(pool_.GetVolumesText("#", "|"), "C:\\|100|40|0|#E:\\|300|200|1|");

  Deliver(OSQ_STORAGE_VOLUMES_INFO, Bytes(809), OSQ_STORAGE_GET_VOLUMES);
  EXPECT_TRUE(pool_.GetVolumes()->empty()) << "809 bytes hold no volume";
  EXPECT_EQ(before->size(), 2u) << "a list handed out does not change";
  Bytes oversized = Volume(u"F:\\", 1, 1, 0x08);
  oversized.resize(oversized.size() + 809, 0xFF);
  Deliver(OSQ_STORAGE_VOLUMES_INFO, oversized, OSQ_STORAGE_GET_VOLUMES);
  EXPECT_EQ(pool_.GetVolumesText("<>", ","), "F:\\,1,1,3,") << "the remainder is ignored";
}

TEST_F(BackupRecordsPool, StatusCompletesCommandsWithoutTypedAnswersOnSuccess) {
  const struct Case {
    uint32_t command;
    uint32_t status;
    int32_t code;
    bool handled;
    int32_t result;
    const char* message;
  } cases[] = {
      {OSQ_STORAGE_CREATE_POOL, 0, 0, true, 0, ""},
      {OSQ_STORAGE_CLEAR_POOL, 0, 0, true, 0, ""},
      {OSQ_STORAGE_GET_VOLUMES, 0, 0, false, 1, ""},
      {OSQ_STORAGE_CREATE_POOL, 2, 0, false, 1, ""},
      {OSQ_STORAGE_GET_VOLUMES, 2, 0, false, 1, ""},
      {OSQ_STORAGE_CREATE_POOL, 1, 1001, true, 3, "The operation failed! no space"},
      {OSQ_STORAGE_GET_VOLUMES, 1, 1001, true, 3, "The operation failed! no space"},
      {OSQ_STORAGE_CLEAR_POOL, 1, 4, true, 1, "The operation failed! no space"},
  };
  for (const Case& c : cases) {
    const SharedPtr<QuarlenCommand> command =
        Deliver(OSQ_STATUS_MSG, Status(c.status, c.code, "no space"), c.command);
    EXPECT_EQ(command->IsHandled(), c.handled) << std::hex << c.command << " status " << c.status;
    EXPECT_EQ(command->GetCompletionEvent().IsSet(), c.handled);
    EXPECT_EQ(command->GetResponse()->GetResult(), c.result)
        << std::hex << c.command << " " << c.status;
    EXPECT_EQ(command->GetResponse()->GetMessage(), c.message);
  }
}

TEST_F(BackupRecordsPool, ArchiveListsWithFillers) {
  const Bytes noBases = ArchiveListBytes({MachineEntry(Machine("alpha", "{A}"), {})});
  ASSERT_EQ(noBases.size(), 4u + 820 + 2984);
  SharedPtr<QuarlenCommand> command =
      Deliver(OSQ_STORAGE_ARCHIVES, noBases, OSQ_STORAGE_GET_ARCHIVES);
  EXPECT_TRUE(command->IsHandled());
  EXPECT_TRUE(pool_.GetArchives()->empty());

  const Bytes oneBase = ArchiveListBytes(
      {MachineEntry(Machine("alpha", "{A}"), {BaseEntry(BaseImage("full", "alpha"), {})})});
  ASSERT_EQ(oneBase.size(), 4u + 820 + 1356 + 1628);
  command = Deliver(OSQ_STORAGE_ARCHIVES, oneBase, OSQ_STORAGE_GET_ARCHIVES);
  EXPECT_TRUE(command->IsHandled());
  const SharedPtr<ArchiveList> archives = pool_.GetArchives();
  ASSERT_EQ(archives->size(), 1u);
  const SharedPtr<Archive> base = (*archives)[0];
  EXPECT_EQ(base->GetName(), "full");
  EXPECT_EQ(base->GetMachineName(), "alpha");
  EXPECT_EQ(base->GetMachineGUID(), "{A}");
  EXPECT_EQ(base->GetMachineIP(), "10.0.0.9");
  EXPECT_EQ(base->GetMachineOS(), "Linux");
  EXPECT_EQ(base->GetMachineMemory(), 2048u);
  EXPECT_EQ(base->GetSize(), 4096u);
  EXPECT_EQ(base->GetComment(), "nightly");
  EXPECT_EQ(base->GetCreationTime(), "2026-12-01 10:00");
  EXPECT_EQ(base->GetKind(), Archive::kKindBaseImage);
  EXPECT_EQ(base->GetLastIncrementNumber(), 0);
  EXPECT_EQ(base->GetIncrementNumber(), -1);
  EXPECT_TRUE(base->GetIncrements()->empty());
  EXPECT_EQ(base->GetParent(), nullptr);
  EXPECT_EQ(pool_.GetMachineArchives("alpha")->size(), 1u);
  EXPECT_EQ(pool_.GetMachineArchives("beta").Get(), nullptr);
}

TEST_F(BackupRecordsPool, BaseImagesGroupByMachineKeyAndANewListReplacesTheMap) {
  const Bytes list = ArchiveListBytes({
      MachineEntry(Machine("vm1", "{1}"), {BaseEntry(BaseImage("first", "vm@host"), {})}),
      MachineEntry(Machine("vm2", "{2}"), {BaseEntry(BaseImage("second", "vm@host"), {}),
                                           BaseEntry(BaseImage("other", "solo"), {})}),
  });
  Deliver(OSQ_STORAGE_ARCHIVES, list, OSQ_STORAGE_GET_ARCHIVES);
  const SharedPtr<ArchiveList> shared = pool_.GetMachineArchives("vm@host");
  ASSERT_EQ(shared->size(), 2u);
  EXPECT_EQ((*shared)[0]->GetName(), "first");
  EXPECT_EQ((*shared)[1]->GetName(), "second") << "arrival order";
  EXPECT_EQ((*shared)[1]->GetMachineName(), "vm2") << "each keeps its own machine";
  EXPECT_EQ(pool_.GetArchives()->size(), 3u);

  Deliver(OSQ_STORAGE_ARCHIVES, ArchiveListBytes({}), OSQ_STORAGE_GET_ARCHIVES);
  EXPECT_EQ(pool_.GetMachineArchives("vm@host").Get(), nullptr);
  EXPECT_EQ(shared->size(), 2u) << "a list handed out stays as it was";
  EXPECT_EQ((*shared)[0]->GetName(), "first");
}

TEST_F(BackupRecordsPool, TruncatedOrLyingArchiveListsAreDroppedWhole) {
  const Bytes good = ArchiveListBytes(
      {MachineEntry(Machine("keep", "{K}"), {BaseEntry(BaseImage("kept", "keep"), {})})});
  Deliver(OSQ_STORAGE_ARCHIVES, good, OSQ_STORAGE_GET_ARCHIVES);

  std::vector<Bytes> hostile;
  Bytes cut = ArchiveListBytes(
      {MachineEntry(Machine("m", "{M}"), {BaseEntry(BaseImage("b", "m"), {Increment("i", 1)})})});
  cut.pop_back();
  hostile.push_back(cut);
  Bytes noFiller = ArchiveListBytes({MachineEntry(Machine("m", "{M}"), {})});
  noFiller.resize(4 + 820);
  hostile.push_back(noFiller);
  hostile.push_back(ArchiveListBytes({}));
  backup_wire::WriteU32(hostile.back(), 0, 0x7FFFFFFF);  // machines announced, none there
  Bytes bases = Count(1);
  Append(bases, Machine("m", "{M}"));
  Append(bases, Count(0x7FFFFFFF));
  Append(bases, BaseEntry(BaseImage("b", "m"), {}));
  hostile.push_back(bases);
  Bytes increments = Count(1);
  Append(increments, Machine("m", "{M}"));
  Append(increments, Count(1));
  Append(increments, BaseImage("b", "m"));
  Append(increments, Count(1000000));
  Append(increments, Increment("i", 1));
  hostile.push_back(increments);
  hostile.push_back(Bytes(3));
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const SharedPtr<QuarlenCommand> command =
        Deliver(OSQ_STORAGE_ARCHIVES, hostile[i], OSQ_STORAGE_GET_ARCHIVES);
    EXPECT_FALSE(command->IsHandled()) << "case " << i;
    ASSERT_NE(pool_.GetMachineArchives("keep").Get(), nullptr) << "case " << i;
  }
  const SharedPtr<QuarlenCommand> none = Pending(OSQ_STORAGE_GET_ARCHIVES);
  pool_.Notify(OSQ_STORAGE_ARCHIVES, 0, 0, nullptr, 0, none);
  EXPECT_FALSE(none->IsHandled()) << "no payload";
  const Bytes negative = Count(-3);
  Deliver(OSQ_STORAGE_ARCHIVES, negative, OSQ_STORAGE_GET_ARCHIVES);
  EXPECT_TRUE(pool_.GetArchives()->empty()) << "a negative machine count is no machine";
}

TEST_F(BackupRecordsPool, OtherCodesAndUnsolicitedStatusChangeNothing) {
  const SharedPtr<QuarlenCommand> command =
      Deliver(OSQ_CLIENT_STAT, Bytes(100), OSQ_STORAGE_GET_INFO);
  EXPECT_FALSE(command->IsHandled());
  const Bytes status = Status(0, 0, "");
  pool_.Notify(OSQ_STATUS_MSG, 0, 0, status.data(), static_cast<uint32_t>(status.size()),
               SharedPtr<QuarlenCommand>());
  const SharedPtr<QuarlenCommand> attach =
      Deliver(OSQ_STORAGE_ATTACH_LV_TARGET_RESULT, {}, OSQ_STORAGE_ATTACH_LV_TARGET);
  EXPECT_TRUE(attach->IsHandled());
  EXPECT_TRUE(attach->GetResponse()->IsSucceeded());
}

TEST_F(BackupRecordsPool, TheCreatePoolRecordRefusesTextsThatDoNotFit) {
  _ROOTINFO record;
  ASSERT_TRUE(record.SetForCreation("pool", "D:\\pool", "comment", 4));
  EXPECT_EQ(record.Text(_ROOTINFO::kNameOffset, _ROOTINFO::kNameSpan), "pool");
  EXPECT_EQ(record.U32(_ROOTINFO::kPolicyOffset + 4), 4u);
  EXPECT_EQ(record.U32(_ROOTINFO::kPolicyOffset + 8), 2u);
  EXPECT_EQ(record.U32(_ROOTINFO::kIdOffset), 0u);
  const _ROOTINFO kept = record;
  struct Refused {
    const char* what;
    std::string name, path, description;
    const char* named;
  } refused[] = {
      {"a name of 128 bytes", std::string(128, 'n'), "p", "", "name is longer than 127 bytes"},
      {"a location of 260 bytes", "n", std::string(260, 'p'), "", "location is longer than 259 bytes"},
      {"a description of 1024 bytes", "n", "p", std::string(1024, 'd'), "description is longer than 1023 bytes"},
      // 64 two-byte characters: 128 bytes, one more than the field holds before its NUL.
      {"a name of 64 two-byte characters", [] { std::string t; for (int i = 0; i < 64; ++i) t += "\xc3\xa4"; return t; }(),
       "p", "", "name is longer than 127 bytes"},
      {"a location that is no UTF-8", "n", "D:\\\xff\xfe", "", "location is not a valid UTF-8 text"},
  };
  for (const Refused& r : refused) {
    std::string why;
    EXPECT_FALSE(record.SetForCreation(r.name, r.path, r.description, 1, &why)) << r.what;
    EXPECT_NE(why.find(r.named), std::string::npos) << r.what << ": " << why;
    EXPECT_EQ(record.bytes, kept.bytes) << r.what << ": the record stays as it was";
  }
  EXPECT_TRUE(record.SetForCreation(std::string(127, 'n'), "p", "", 1));
}

// Where every field of the record that the pool wizard sends lies, byte for byte.
TEST_F(BackupRecordsPool, TheCreatePoolRecordHasItsFieldsAtTheirOffsetsAndNothingElse) {
  const std::string comment = [] {
    std::string text;
    while (text.size() < 1021) text += "\xc3\xa4";  // two-byte characters up to 1022 bytes
    return text + "x";                                 // and one more: exactly 1023 bytes
  }();
  ASSERT_EQ(comment.size(), 1023u);
  _ROOTINFO record;
  ASSERT_TRUE(record.SetForCreation("Pool \xc3\x84", "D:\\Backups", comment, 0x01020304));
  struct Field {
    std::size_t offset;
    std::string bytes;
  } fields[] = {
      {4, "Pool \xc3\x84"},          // name, UTF-8
      {132, "D:\\Backups"},          // path
      {412, std::string(1, '\0')},    // state
      {413, std::string(4, '\0')},    // keep time
      {417, "\x04\x03\x02\x01"},     // keep count, little-endian, at an odd offset
      {421, std::string("\x02\0\0\0", 4)},  // policy word 2
      {681, comment},                  // comment, its NUL the field's last byte
  };
  std::vector<bool> written(record.bytes.size(), false);
  for (const Field& field : fields) {
    for (std::size_t i = 0; i < field.bytes.size(); ++i) {
      EXPECT_EQ(record.bytes[field.offset + i], static_cast<uint8_t>(field.bytes[i])) << "byte " << field.offset + i;
      written[field.offset + i] = true;
    }
  }
  EXPECT_EQ(record.bytes[681 + 1023], 0) << "the comment's NUL";
  for (std::size_t i = 0; i < record.bytes.size(); ++i) {
    if (!written[i]) { EXPECT_EQ(record.bytes[i], 0) << "byte " << i << " is none of the fields"; }
  }
}

TEST_F(BackupRecordsPool, AKeepCountIsItsLeadingDigitsAndNothingPast32Bits) {
  struct Case {
    const char* text;
    std::optional<uint32_t> count;
  } cases[] = {
      {"", 0u},          {"12ab", 12u},       {"ab12", 0u},         {"007", 7u},
      {"4294967295", 4294967295u},            {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"-3", 0u},           {"3 4", 3u},
  };
  for (const Case& c : cases) EXPECT_EQ(_ROOTINFO::ParseKeepCount(c.text), c.count) << "'" << c.text << "'";
}

}  // namespace
