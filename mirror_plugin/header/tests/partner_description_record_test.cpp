// The flat partner description record: the validity checks of a description, its flattening
// and reading back in each generation, and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"

namespace duplane {
namespace {

namespace layout = description_record;

ChannelAddress Portal(const char* address, uint16_t port, uint16_t number) {
  ChannelAddress portal;
  std::strcpy(portal.local_address, "10.0.0.9");  // not carried
  portal.local_port = 77;
  std::strcpy(portal.partner_address, address);
  portal.partner_port = port;
  portal.priority = number;
  return portal;
}

// A description with every member set to something other than its default.
Lv_Partner_Info Full() {
  Lv_Partner_Info info("iqn.2026-12.local.lumivane:partner-b");
  info.node_type = kAsyncReplica;
  info.snapshot_mapping = false;
  // Eight different bytes make swapped halves or a wrong byte order visible: the flat form must
  // hold 0x05060708 first and 0x01020304 four bytes later.
  info.node_flags = 0x0102030405060708ull;
  info.replicator = 3;
  info.journal_storages = "C:\\journals";
  info.tasks = "<tasks/>";
  info.priority = 2;
  // Two synchronisation portals that differ in address, port and number, so the tests can check
  // where the second record starts and that the order is kept.
  info.sync_channels = {Portal("127.1.0.2", 3260, 1), Portal("127.1.0.3", 3261, 2)};
  info.heartbeat_channels = {Portal("127.1.0.4", 3262, 7)};
  info.auth_type = 2;
  std::strcpy(info.chap_login, "link-user");
  // The fill leaves no terminator in the field, so this password has to be compared by its full
  // size and must not go to a string function.
  std::memset(info.chap_password, 'p', kCredentialSize);  // a decoded secret fills its field
  std::strcpy(info.mchap_name, "target-user");
  std::strcpy(info.mchap_secret, "target-secret");
  info.lun = 4;
  return info;
}

// Reads four bytes in the machine's byte order. The memcpy lets the offset be unaligned; the
// caller keeps it at least four bytes before the end of the record.
uint32_t Word(const PartnerDescriptionRecord& record, size_t at) {
  uint32_t value;
  std::memcpy(&value, record.bytes + at, 4);
  return value;
}

// Runs Valid with a chosen mask of checks on nodes that lack one thing at a time. A check applies
// by node type: the same two channel checks pass for a witness without channels and fail for a
// heartbeat node without them.
TEST(PartnerDescriptionValidTest, ChecksByNodeTypeAndTheirMessages) {
  struct Case {
    const char* what;
    uint32_t type;
    bool sync_portal;
    bool heartbeat_portal;
    uint32_t replicator;
    uint32_t checks;
    bool valid;
    const char* message;  // the failing check's line
  };
  // The masks keep a case to the check it is about. The replica without a replicator also has no
  // heartbeat channel, but that check is not in its mask, so the replicator message is the one
  // expected.
  const Case cases[] = {
      {"witness without portals", kWitnessNode, false, false, kNotSet,
       kCheckSyncChannel | kCheckHeartbeatChannel, true, nullptr},
      {"heartbeat node without heartbeat", kHeartbeatNode, false, false, kNotSet,
       kCheckSyncChannel | kCheckHeartbeatChannel, false, "at least one heartbeat channel"},
      {"replica without replicator", kAsyncReplica, true, false, kNotSet, kCheckReplicator, false,
       "must have an active replicator"},
      {"replica without heartbeat", kAsyncReplica, true, false, 1, kCheckHeartbeatChannel, true,
       nullptr},
      {"mirror without sync", kSynchMirror, false, true, kNotSet, kCheckSyncChannel, false,
       "at least one synchronization channel"},
      {"type 3", 3, true, true, kNotSet, kCheckNodeType, false, "Unknown type of the node."},
      {"type 3 unchecked", 3, true, true, kNotSet, kCheckAll & ~kCheckNodeType, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lv_Partner_Info info("iqn.node");
    // Priority has no valid default, so without this the last case, which runs every check but the
    // node type, would fail on the priority.
    info.priority = 1;
    info.node_type = c.type;
    info.replicator = c.replicator;
    if (c.sync_portal) info.sync_channels.push_back(Portal("127.1.0.2", 3260, 0));
    if (c.heartbeat_portal) info.heartbeat_channels.push_back(Portal("127.1.0.2", 3260, 0));
    testing::CaptureLogger logger;
    testing::ScopedServiceLogger scope(&logger);
    EXPECT_EQ(info.Valid(c.checks), c.valid);
    if (c.message != nullptr) {
      // One failure logs exactly one line. The assertion also guards the index on the next line,
      // which would be out of range on an empty log.
      ASSERT_EQ(logger.lines().size(), 1u);
      EXPECT_NE(logger.lines()[0].find(c.message), std::string::npos) << logger.lines()[0];
    }
  }
  // The defaults of a description that nothing has filled in. Its priority counts as missing, so a
  // caller must set one before the priority check can pass.
  const Lv_Partner_Info fresh;
  EXPECT_EQ(fresh.node_type, kSynchMirror);
  EXPECT_TRUE(fresh.snapshot_mapping);
  EXPECT_EQ(fresh.replicator, kNotSet);
  EXPECT_EQ(fresh.priority, kNotSet);
  EXPECT_FALSE(fresh.Valid(kCheckPriority));
}

// Pins the flat form by reading raw bytes instead of going through the reader, so a layout change
// made alike in writer and reader would still fail here.
TEST(PartnerDescriptionRecordTest, TheFlatFormHasItsFieldsAtTheirOffsets) {
  PartnerDescriptionRecord record;
  ASSERT_EQ(Full().Context(&record), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.bytes), "iqn.2026-12.local.lumivane:partner-b");
  EXPECT_EQ(Word(record, layout::kPriority), 2u);
  EXPECT_EQ(Word(record, layout::kSyncCount), 2u);
  // Portal records are 20 bytes long, so the second begins at 20. Its address text comes first,
  // and the word with port and number lies 16 bytes in.
  EXPECT_STREQ(reinterpret_cast<const char*>(record.bytes + layout::kSyncPortals + 20),
               "127.1.0.3");
  // The port in the low half, the portal's number in the high half.
  EXPECT_EQ(Word(record, layout::kSyncPortals + 20 + 16), 3261u | 2u << 16);
  EXPECT_EQ(Word(record, layout::kHeartbeatCount), 1u);
  // 3262 is 0x0CBE, and 7 shifted by 16 bits is 0x00070000, so the word reads 0x00070CBE.
  EXPECT_EQ(Word(record, layout::kHeartbeatPortals + 16), 3262u | 7u << 16);
  EXPECT_EQ(Word(record, layout::kChapType), 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.bytes + layout::kMChapName), "target-user");
  EXPECT_EQ(Word(record, layout::kNodeType), kAsyncReplica);
  // The 64-bit flags are read as two words with the low half first.
  EXPECT_EQ(Word(record, layout::kNodeFlags), 0x05060708u);
  EXPECT_EQ(Word(record, layout::kNodeFlags + 4), 0x01020304u);
  EXPECT_EQ(Word(record, layout::kReplicator), 3u);
  EXPECT_EQ(record.bytes[layout::kSnapshotMapping], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.bytes + layout::kTasks), "<tasks/>");
  // Nothing beyond the two synchronisation records: the rest of their area stays zero.
  for (size_t at = layout::kSyncPortals + 40; at < layout::kHeartbeatCount; ++at) {
    // Two records of 20 bytes end at offset 40 of the area. ASSERT stops at the first byte that is
    // not zero, where EXPECT would print a line for every one.
    ASSERT_EQ(record.bytes[at], 0) << at;
  }
}

// Sends the full description through Context and the reader and compares member by member. Values
// that differ from the defaults matter here: a member the reader forgot would keep its default and
// be noticed.
TEST(PartnerDescriptionRecordTest, ReadingBackReproducesTheDescription) {
  const Lv_Partner_Info info = Full();
  PartnerDescriptionRecord record;
  ASSERT_EQ(info.Context(&record), 0u);
  Lv_Partner_Info back;
  ASSERT_EQ(ReadPartnerDescriptionRecord(record.bytes, sizeof record.bytes, &back), 0u);
  EXPECT_EQ(back.target_name, info.target_name);
  EXPECT_EQ(back.node_type, info.node_type);
  EXPECT_EQ(back.snapshot_mapping, info.snapshot_mapping);
  EXPECT_EQ(back.node_flags, info.node_flags);
  EXPECT_EQ(back.replicator, info.replicator);
  EXPECT_EQ(back.journal_storages, info.journal_storages);
  EXPECT_EQ(back.tasks, info.tasks);
  EXPECT_EQ(back.priority, info.priority);
  EXPECT_EQ(back.auth_type, info.auth_type);
  // The credentials are compared over the whole field, because the password has no terminator and
  // the bytes after the shorter texts must match too.
  EXPECT_EQ(std::memcmp(back.chap_login, info.chap_login, kCredentialSize), 0);
  EXPECT_EQ(std::memcmp(back.chap_password, info.chap_password, kCredentialSize), 0);
  EXPECT_EQ(std::memcmp(back.mchap_name, info.mchap_name, kCredentialSize), 0);
  EXPECT_EQ(std::memcmp(back.mchap_secret, info.mchap_secret, kCredentialSize), 0);
  // The description had 4 here, so the zero shows that the record has no place for it.
  EXPECT_EQ(back.lun, 0u);  // not carried
  // Each entry pairs the list that was sent, at index 0, with the list read back, at index 1.
  const std::vector<const std::vector<ChannelAddress>*> lists[] = {
      {&info.sync_channels, &back.sync_channels},
      {&info.heartbeat_channels, &back.heartbeat_channels}};
  for (const auto& pair : lists) {
    // The sizes must agree before the loop runs, since it indexes both lists by the length of the
    // sent one.
    ASSERT_EQ(pair[1]->size(), pair[0]->size());
    for (size_t i = 0; i < pair[0]->size(); ++i) {
      const ChannelAddress& sent = (*pair[0])[i];
      const ChannelAddress& read = (*pair[1])[i];
      EXPECT_STREQ(read.partner_address, sent.partner_address);
      EXPECT_EQ(read.partner_port, sent.partner_port);
      EXPECT_EQ(read.priority, sent.priority);
      EXPECT_STREQ(read.local_address, "0.0.0.0");  // the local end is not carried
      EXPECT_EQ(read.local_port, 0u);
    }
  }
}

// Reads the same bytes at the three accepted lengths. The length alone tells the reader which
// generation it has, and fields beyond it come back as zero or empty even though the bytes are
// there.
TEST(PartnerDescriptionRecordTest, AShorterGenerationReadsWithItsMissingFieldsZero) {
  PartnerDescriptionRecord record;
  ASSERT_EQ(Full().Context(&record), 0u);
  struct Case {
    size_t length;
    uint32_t node_type;
    bool journal;
    bool tasks;
  };
  // The first length ends before the node type, flags, replicator and journal; the second has
  // those but not the tasks; the third has everything.
  for (const Case& c : {Case{kDescriptionRecordSizeV1, 0, false, false},
                        Case{kDescriptionRecordSizeV2, kAsyncReplica, true, false},
                        Case{kDescriptionRecordSizeV3, kAsyncReplica, true, true}}) {
    SCOPED_TRACE(c.length);
    Lv_Partner_Info back;
    ASSERT_EQ(ReadPartnerDescriptionRecord(record.bytes, c.length, &back), 0u);
    EXPECT_EQ(back.target_name, "iqn.2026-12.local.lumivane:partner-b");
    EXPECT_EQ(back.heartbeat_channels.size(), 1u);
    EXPECT_EQ(back.node_type, c.node_type);
    EXPECT_EQ(back.node_flags, c.node_type == 0 ? 0u : 0x0102030405060708ull);
    EXPECT_EQ(back.replicator, c.node_type == 0 ? 0u : 3u);
    // For the first generation this false is the zero of a missing field, not the default: a fresh
    // description starts with true.
    EXPECT_FALSE(back.snapshot_mapping);
    EXPECT_EQ(back.journal_storages.empty(), !c.journal);
    EXPECT_EQ(back.tasks.empty(), !c.tasks);
  }
  // An unknown generation number has size 0, which the reader would refuse as a length.
  EXPECT_EQ(DescriptionRecordSize(1), kDescriptionRecordSizeV1);
  EXPECT_EQ(DescriptionRecordSize(3), kDescriptionRecordSizeV3);
  EXPECT_EQ(DescriptionRecordSize(4), 0u);
}

// Covers refusals on both sides: Context turns down what does not fit the record, and the reader
// turns down lengths and counts that cannot be right. Neither may leave a half-written result.
TEST(PartnerDescriptionRecordTest, TooManyPortalsAndDamagedRecordsAreRefused) {
  Lv_Partner_Info crowded = Full();
  crowded.heartbeat_channels.assign(17, Portal("127.1.0.2", 3260, 0));
  PartnerDescriptionRecord untouched;
  // A marker byte. It must survive the refused call, so Context has to count the portals before it
  // writes the name at offset 0.
  untouched.bytes[0] = 0x5A;
  EXPECT_EQ(crowded.Context(&untouched), 87u);
  EXPECT_EQ(untouched.bytes[0], 0x5A);
  // Sixteen portals are the most a list may have, one fewer than the refused 17.
  crowded.heartbeat_channels.resize(16);
  EXPECT_EQ(crowded.Context(&untouched), 0u);
  EXPECT_EQ(crowded.Context(nullptr), 87u);

  PartnerDescriptionRecord record;
  ASSERT_EQ(Full().Context(&record), 0u);
  Lv_Partner_Info kept("kept");
  // A length must match a generation exactly. One byte less or more than 1956 is refused, and so
  // are an empty record and 2494 bytes.
  for (const size_t length : {size_t{0}, size_t{1955}, size_t{1957}, size_t{2494}}) {
    EXPECT_EQ(ReadPartnerDescriptionRecord(record.bytes, length, &kept), 1392u) << length;
  }
  // Either stored count is checked against the limit of 16 before it is trusted: 17 records of 20
  // bytes would take 340 bytes, 20 more than 16 records need.
  for (const size_t count_at : {layout::kSyncCount, layout::kHeartbeatCount}) {
    PartnerDescriptionRecord damaged = record;
    const uint32_t count = 17;
    std::memcpy(damaged.bytes + count_at, &count, 4);
    EXPECT_EQ(ReadPartnerDescriptionRecord(damaged.bytes, sizeof damaged.bytes, &kept), 1392u);
  }
  // All the refused reads above were given this description, and its name is still the one it was
  // made with.
  EXPECT_EQ(kept.target_name, "kept");
  // A null record is a caller's mistake and gives 87, unlike the 1392 of a damaged record.
  EXPECT_EQ(ReadPartnerDescriptionRecord(nullptr, 2493, &kept), 87u);
}

TEST(PartnerDescriptionRecordTest, UnterminatedTextsStopAtTheirFields) {
  PartnerDescriptionRecord record;
  // No text in the record has a terminator now, and the numbers are filled as well. The read still
  // succeeds with a node type of 0x78787878: judging the type is left to Valid.
  std::memset(record.bytes, 'x', sizeof record.bytes);
  const uint32_t none = 0;
  // Both counts must be put back to zero, because 0x78787878 portals would be refused and the
  // texts would not be reached.
  std::memcpy(record.bytes + layout::kSyncCount, &none, 4);
  std::memcpy(record.bytes + layout::kHeartbeatCount, &none, 4);
  Lv_Partner_Info back;
  ASSERT_EQ(ReadPartnerDescriptionRecord(record.bytes, sizeof record.bytes, &back), 0u);
  // Each text stops after the 260 bytes of its field instead of running on into the next one,
  // which is also full of x.
  EXPECT_EQ(back.target_name, std::string(260, 'x'));
  EXPECT_EQ(back.journal_storages, std::string(260, 'x'));
  EXPECT_EQ(back.tasks, std::string(260, 'x'));
}

}  // namespace
}  // namespace duplane
