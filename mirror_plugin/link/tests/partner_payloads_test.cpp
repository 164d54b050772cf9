// The partner command payloads: a row per record and version with its size and the fields at
// their offsets, the serialised client commands, and the replies, short, damaged and hostile.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

struct Field {
  size_t offset;
  int width;
  uint64_t value;
};

struct Row {
  const char* what;
  std::function<std::vector<uint8_t>()> build;
  size_t size;
  std::vector<Field> fields;
};

TEST(PartnerPayloadsTest, EachRecordHasItsSizeAndItsFieldsAtTheirOffsets) {
  PartnerSnapshotRequest snapshot;
  snapshot.task_id = 0x1122334455667788ull;
  snapshot.lun = 3;
  snapshot.name = "daily";
  snapshot.type = 2;
  snapshot.sync_id = 9;
  snapshot.creation_time = 1700000000;
  snapshot.vss_snapshot_id = 5;
  snapshot.method = 4;
  snapshot.ignore_vss = 1;
  const LockedBlockGuid guid{1, 2, 3, {9, 8, 7, 6, 5, 4, 3, 2}};
  const Row rows[] = {
      {"session record", [] { return EncodeSessionRecord("iqn.t", 0x1234, "iqn.i,isid"); }, 516,
       {{0, 1, 'i'}, {256, 4, 0x1234}, {260, 1, 'i'}, {264, 1, 'i'}}},
      {"region", [] { return EncodeRegionRecord(0x100000000ull, 64); }, 12,
       {{0, 8, 0x100000000ull}, {8, 4, 64}}},
      {"failed write", [] { return EncodeFailedWriteRecord("iqn.p", 7, 8); }, 272,
       {{0, 1, 'i'}, {5, 1, 0}, {260, 8, 7}, {268, 4, 8}}},
      {"bitmap update", [] { return EncodeBitmapUpdateRecord("iqn.own", 7, 8); }, 276,
       {{260, 8, 7}, {268, 4, 8}, {272, 4, 0}}},
      {"bitmap mark", [] { return EncodeBitmapUpdateRecord("iqn.own", 7, 8, true); }, 276,
       {{0, 1, 'i'}, {260, 8, 7}, {268, 4, 8}, {272, 4, 1}}},
      {"status v1", [] { return EncodeSyncStatusRecord(1, {2, 40, 1, 30, 45}); }, 12,
       {{0, 4, 2}, {4, 4, 40}, {8, 4, 1}}},
      {"status v2", [] { return EncodeSyncStatusRecord(2, {2, 40, 1, 30, 45}); }, 20,
       {{0, 4, 2}, {12, 4, 30}, {16, 4, 45}}},
      {"compare-and-write v1", [&] { return EncodeCawRecord(1, 2, guid, 100, 8); }, 24,
       {{0, 4, 2}, {4, 8, 4295098371ull}, {12, 8, 100}, {20, 4, 8}}},
      {"compare-and-write v2", [&] { return EncodeCawRecord(2, 3, guid, 100, 8); }, 32,
       {{0, 4, 3}, {4, 4, 1}, {8, 2, 2}, {10, 2, 3}, {12, 1, 9}, {19, 1, 2}, {20, 8, 100},
        {28, 4, 8}}},
      {"exception list", [] { return EncodeExceptionList(0xAB, 2, {5, 6, 7}); }, 28,
       {{0, 8, 0xAB}, {8, 4, 2}, {12, 4, 3}, {16, 4, 5}, {24, 4, 7}}},
      {"exception list of marked snapshots", [] { return EncodeExceptionList(0xAC, 4, {5}); }, 20,
       {{0, 8, 0xAC}, {8, 4, 4}, {12, 4, 1}, {16, 4, 5}}},
      {"empty exception list", [] { return EncodeExceptionList(1, 2, {}); }, 16, {{12, 4, 0}}},
      {"snapshot deletion", [] { return EncodeSnapshotDeletion(0xCD, 11); }, 12,
       {{0, 8, 0xCD}, {8, 4, 11}}},
      {"mount request", [] { return EncodeMountRequest(1234); }, 12, {{0, 8, 1234}, {8, 4, 1}}},
      {"metadata change", [] { return EncodeMetadataChange(17); }, 12,
       {{0, 4, 17}, {4, 4, 0}, {8, 4, 4}}},
      {"delete target flags", [] { return EncodeDeleteTargetFlags(1, 0, 1, 0); }, 16,
       {{0, 4, 1}, {4, 4, 0}, {8, 4, 1}, {12, 4, 0}}},
      {"snapshot request v2", [&] { return EncodeSnapshotRequest(2, snapshot); }, 565,
       {{0, 8, 0x1122334455667788ull}, {8, 1, 3}, {9, 1, 'd'}, {529, 4, 2}, {533, 4, 9},
        {537, 8, 1700000000}, {549, 4, 5}, {561, 4, 4}}},
      {"snapshot request v3", [&] { return EncodeSnapshotRequest(3, snapshot); }, 569,
       {{561, 4, 4}, {565, 4, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<uint8_t> record = row.build();
    ASSERT_EQ(record.size(), row.size);
    for (const Field& field : row.fields) {
      EXPECT_EQ(LittleEndian(record.data() + field.offset, field.width), field.value)
          << "offset " << field.offset;
    }
  }
}

TEST(PartnerPayloadsTest, TextsAreCutToLeaveTheirTerminator) {
  const std::vector<uint8_t> record = EncodeFailedWriteRecord(std::string(300, 'n'), 0, 0);
  EXPECT_EQ(record[258], 'n');
  EXPECT_EQ(record[259], 0);
}

// A client command with optional sense and one data buffer.
struct ClientCommand {
  explicit ClientCommand(uint32_t data_size, uint8_t sense_size = 0, uint8_t cdb_length = 16)
      : data(data_size, 0xDA), sense(sense_size, 0x5E) {
    std::memset(&command, 0, sizeof command);
    command.m_Length = ssc::kScsiCommandLength;
    command.m_Lun = 4;
    command.CdbLength = cdb_length;
    command.m_DirectionFlags = 2;
    command.m_DataTransferLength = data_size;
    command.m_TaskTag = 0x77;
    for (uint8_t i = 0; i < 16; ++i) command.m_Cdb[i] = static_cast<uint8_t>(0xA0 + i);
    command.m_SenseInfoBufferLength = sense_size;
    command.m_SenseInfoBuffer = sense.empty() ? nullptr : sense.data();
    descriptor = {data_size, 0, data.data()};
    command.m_DataBuffers.Count = data_size != 0 ? 1 : 0;
    command.m_DataBuffers.Buffers = data_size != 0 ? &descriptor : nullptr;
  }
  ssc::LUMIVANE_SCSI_COMMAND command;
  std::vector<uint8_t> data;
  std::vector<uint8_t> sense;
  ssc::BufferDescriptor descriptor;
};

TEST(PartnerPayloadsTest, AReservationRequestCarriesTheCommandItsSenseAndItsData) {
  namespace at = reservation_request;
  std::vector<uint8_t> record;
  ClientCommand bare(0, 0);
  ASSERT_EQ(CreateReservationRequestDataBuffer_CMD_V1("iqn.t", 5, "iqn.i", &bare.command, &record),
            0u);
  EXPECT_EQ(record.size(), 569u);
  EXPECT_EQ(LittleEndian(record.data() + at::kDataLength, 4), 0u);

  ClientCommand full(512, 18);
  ASSERT_EQ(CreateReservationRequestDataBuffer_CMD_V1("iqn.t", 5, "iqn.i,40", &full.command, &record),
            0u);
  ASSERT_EQ(record.size(), 1099u);
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[at::kTargetName], 'i');
  EXPECT_EQ(LittleEndian(record.data() + at::kSessionId, 4), 5u);
  EXPECT_EQ(LittleEndian(record.data() + 517, 2), ssc::kScsiCommandLength);
  EXPECT_EQ(record[521 + 3], 4);   // the LUN, byte 7
  EXPECT_EQ(record[521 + 6], 16);  // the CDB length, byte 10
  EXPECT_EQ(LittleEndian(record.data() + 533, 4), 512u);
  EXPECT_EQ(LittleEndian(record.data() + 541, 4), 0x77u);
  EXPECT_EQ(record[545], 0xA0);
  EXPECT_EQ(LittleEndian(record.data() + at::kSenseLength, 4), 18u);
  EXPECT_EQ(LittleEndian(record.data() + at::kDataLength, 4), 512u);
  EXPECT_EQ(record[569], 0x5E);
  EXPECT_EQ(record[586], 0x5E);
  EXPECT_EQ(record[587], 0xDA);
  EXPECT_EQ(record[1098], 0xDA);

  ClientCommand lying(512);
  lying.descriptor.Ptr = nullptr;  // claims bytes it does not point to
  EXPECT_EQ(CreateReservationRequestDataBuffer_CMD_V1("t", 1, "i", &lying.command, &record), 87u);
  EXPECT_EQ(CreateReservationRequestDataBuffer_CMD_V1(nullptr, 1, "i", &full.command, &record), 87u);
}

TEST(PartnerPayloadsTest, AForwardedCommandCarriesItsCdbAndData) {
  std::vector<uint8_t> record;
  ClientCommand bare(0, 0, 6);
  ASSERT_EQ(CreateBufferToForwardClientDataOutCommand(&bare.command, &record), 0u);
  ASSERT_EQ(record.size(), 22u);
  EXPECT_EQ(record[0], 4);
  EXPECT_EQ(record[1], 6);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(record[2 + i], 0xA0 + i);
  for (size_t i = 8; i < 18; ++i) EXPECT_EQ(record[i], 0) << i;
  EXPECT_EQ(LittleEndian(record.data() + 18, 4), 0u);

  ClientCommand with_data(100, 0, 10);
  ASSERT_EQ(CreateBufferToForwardClientDataOutCommand(&with_data.command, &record), 0u);
  ASSERT_EQ(record.size(), 122u);
  EXPECT_EQ(LittleEndian(record.data() + 18, 4), 100u);
  EXPECT_EQ(record[121], 0xDA);

  ASSERT_EQ(CreateBufferForPartnerPopulateTokenCommand_CMD_V1(&with_data.command, 0xFEED, &record),
            0u);
  ASSERT_EQ(record.size(), 156u);
  EXPECT_EQ(LittleEndian(record.data(), 8), 0xFEEDu);
  EXPECT_EQ(record[36], 0xA0);  // the CDB
  // What this node builds, the receiving node's reader takes back.
  CInternalScsiCommand received;
  ASSERT_TRUE(received.LoadSerialized(record.data() + populate_token_request::kCommand,
                                      record.size() - populate_token_request::kCommand));
  EXPECT_EQ(received.record().m_Lun, 4);
  EXPECT_EQ(received.record().m_DataTransferLength, 100u);
  EXPECT_EQ(received.record().m_TaskTag, 0x77u);
  EXPECT_EQ(received.record().m_Cdb[15], 0xAF);
  EXPECT_EQ(LittleEndian(record.data() + populate_token_request::kDataLength, 4), 100u);
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, size_t size = 0) {
  std::vector<uint8_t> data(std::max(size, words.size() * 4), 0);
  size_t at = 0;
  for (uint32_t word : words) {
    PutLittleEndian(data.data() + at, word, 4);
    at += 4;
  }
  return data;
}

TEST(PartnerPayloadsTest, PingRepliesByVersion) {
  EXPECT_EQ(PingReplySize(1), 4u);
  EXPECT_EQ(PingReplySize(2), 24u);
  EXPECT_EQ(PingReplySize(3), 28u);
  EXPECT_EQ(PingReplySize(4), 0u);
  const std::vector<uint8_t> reply = Words({1, 1, 2, 3, 4, 5, 6});
  struct Case {
    uint16_t version;
    PingReply expected;
  };
  for (const Case& c : {Case{1, {1, 1, 1, 0, 1, 0, 0x8}}, Case{2, {1, 1, 2, 3, 4, 0, 5}},
                        Case{3, {1, 1, 2, 3, 4, 5, 6}}}) {
    const PingReply got = DecodePingReply(c.version, reply.data(), 0x8);
    EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0) << c.version;
  }
  const std::vector<uint8_t> inactive = Words({0});
  EXPECT_EQ(DecodePingReply(1, inactive.data(), 2).sync_status, 3u);
}

TEST(PartnerPayloadsTest, NodeInformationGrowsByVersion) {
  const size_t sizes[] = {20, 24, 1581, 1607, 1639, 1647};
  for (uint16_t version = 1; version <= 6; ++version) {
    EXPECT_EQ(NodeInformationSize(version), sizes[version - 1]);
  }
  EXPECT_EQ(NodeInformationSize(7), 0u);
  // A version 2 partner fills 24 bytes; the rest of the zero-filled buffer reads empty.
  std::vector<uint8_t> buffer(node_information::kSize, 0);
  PutLittleEndian(buffer.data() + 16, 1, 4);
  PutLittleEndian(buffer.data() + 20, 1, 4);
  NodeInformation info = DecodeNodeInformation(buffer.data());
  EXPECT_EQ(info.storage_extension, 1u);
  EXPECT_EQ(info.read_only, 1u);
  EXPECT_TRUE(info.computer_name.empty());
  EXPECT_TRUE(info.device_type.empty());

  std::memset(buffer.data() + node_information::kComputerName, 'h', 1025);  // no terminator
  std::memcpy(buffer.data() + node_information::kDeviceType, "image-file", 10);
  PutLittleEndian(buffer.data() + node_information::kScsiWords + 4, 1, 4);
  PutLittleEndian(buffer.data() + node_information::kRotationRate, 1, 2);
  PutLittleEndian(buffer.data() + node_information::kFuab, 1, 4);
  info = DecodeNodeInformation(buffer.data());
  EXPECT_EQ(info.computer_name, std::string(1025, 'h'));
  EXPECT_EQ(info.device_type, "image-file");
  EXPECT_EQ(info.scsi_words[1], 1u);
  EXPECT_EQ(info.rotation_rate, 1u);
  EXPECT_EQ(info.fuab, 1u);
}

TEST(PartnerPayloadsTest, SnapshotListsByRecordSize) {
  struct Case {
    uint32_t length;
    uint32_t version;
    size_t records;
  };
  for (const Case& c : {Case{1666, 132, 2}, Case{1665, 132, 1}, Case{1664, 100, 2},
                        Case{832, 131, 1}, Case{0, 135, 0}}) {
    SCOPED_TRACE(c.length);
    std::vector<uint8_t> reply = Words({0, c.length}, 8 + c.length);
    if (c.length >= 833) reply[8 + 832] = 7;  // the last byte of the first new-form record
    SnapshotListReply header;
    ASSERT_EQ(DecodeSnapshotListHeader(reply.data(), uint32_t(reply.size()), uint32_t(reply.size()),
                                       &header),
              0u);
    std::vector<SnapshotInformation> records;
    AppendSnapshotRecords(reply.data() + 8, header.length, c.version, &records);
    ASSERT_EQ(records.size(), c.records);
    if (!records.empty()) {
      EXPECT_EQ(records[0].final_byte, c.version >= 132 ? 7 : 255);
    }
  }
}

TEST(PartnerPayloadsTest, HostileLengthsInRepliesAreRefused) {
  SnapshotListReply header;
  const std::vector<uint8_t> claims_more = Words({0, 4000}, 8 + 833);
  EXPECT_EQ(DecodeSnapshotListHeader(claims_more.data(), 8 + 833, 8 + 833, &header), 13u);
  EXPECT_EQ(DecodeSnapshotListHeader(claims_more.data(), 4, 8, &header), 13u);  // short
  EXPECT_EQ(DecodeSnapshotListHeader(claims_more.data(), 9000, 8 + 833, &header), 13u);
  const std::vector<uint8_t> grows = Words({122, 4000});
  ASSERT_EQ(DecodeSnapshotListHeader(grows.data(), 8, 8, &header), 0u);
  EXPECT_EQ(header.result, 122u);
  EXPECT_EQ(header.length, 4000u);
  const std::vector<uint8_t> huge = Words({122, kPartnerReplyLimit});
  EXPECT_EQ(DecodeSnapshotListHeader(huge.data(), 8, 8, &header), 13u);
  const std::vector<uint8_t> failed = Words({5, 0});
  ASSERT_EQ(DecodeSnapshotListHeader(failed.data(), 8, 8, &header), 0u);
  EXPECT_EQ(header.result, 5u);
}

TEST(PartnerPayloadsTest, ListRepliesCopyWhatFitsAndAskForMore) {
  uint8_t caller[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  struct Case {
    const char* what;
    std::vector<uint8_t> reply;
    uint32_t transferred;
    uint32_t caller_length;
    uint32_t result;
    uint32_t length_after;
    uint8_t first_byte;
  };
  std::vector<uint8_t> three = Words({0, 3, 0x00332211});
  const Case cases[] = {
      {"data", three, 11, 4, 0, 3, 0x11},
      {"more data than room", Words({0, 6, 0x44332211, 0x6655}), 14, 4, 0, 6, 0x11},
      {"needs more", Words({122, 300}), 8, 4, 122, 300, 0xEE},
      {"partner failure", Words({31, 0}), 8, 4, 31, 4, 0xEE},
      {"data beyond the transfer", Words({0, 8, 1}), 12, 4, 13, 4, 0xEE},
      {"short header", Words({0, 0}), 7, 4, 13, 4, 0xEE},
      {"need beyond the limit", Words({122, kPartnerReplyLimit + 1}), 8, 4, 13, 4, 0xEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(caller, 0xEE, sizeof caller);
    uint32_t length = c.caller_length;
    EXPECT_EQ(DecodeListReply(c.reply.data(), c.transferred, caller, &length), c.result);
    EXPECT_EQ(length, c.length_after);
    EXPECT_EQ(caller[0], c.first_byte);
  }
}

TEST(PartnerPayloadsTest, TaskStatusRepliesByKind) {
  // version 2: status, error, kind, value, length, result bytes.
  auto reply = [](uint32_t status, uint8_t kind, uint32_t value, uint32_t length,
                  size_t result_bytes) {
    std::vector<uint8_t> data(17 + result_bytes, 0xAB);
    PutLittleEndian(data.data(), status, 4);
    PutLittleEndian(data.data() + 4, 0, 4);
    data[8] = kind;
    PutLittleEndian(data.data() + 9, value, 4);
    PutLittleEndian(data.data() + 13, length, 4);
    return data;
  };
  uint32_t status = 0, error = 0, length = 0, value = 0;
  uint8_t result[8] = {};
  const TaskStatusOutputs all{&status, &error, result, &length, &value};
  const TaskStatusOutputs bare{&status, &error, nullptr, nullptr, nullptr};
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    uint32_t transferred;
    TaskStatusOutputs outputs;
    uint32_t caller_length;
    uint32_t expected;
    uint32_t length_after;
  };
  const Case cases[] = {
      {"pending", reply(997, 1, 0, 0, 0), 17, all, 8, 0, 8},
      {"value only", reply(0, 1, 42, 0, 0), 17, all, 8, 0, 0},
      {"result bytes", reply(0, 1, 42, 4, 4), 21, all, 8, 0, 4},
      {"result without room", reply(0, 1, 42, 4, 4), 21, bare, 8, 87, 8},
      {"partner had no room", reply(0, 2, 0, 300, 0), 17, all, 8, 122, 300},
      {"claims bytes that did not come", reply(0, 1, 42, 64, 4), 21, all, 8, 13, 8},
      {"short header", reply(0, 1, 42, 4, 0), 12, all, 8, 13, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    length = c.caller_length;
    EXPECT_EQ(DecodeTaskStatusReply(2, c.data.data(), c.transferred, c.outputs), c.expected);
    EXPECT_EQ(length, c.length_after);
  }
  length = 8;
  ASSERT_EQ(DecodeTaskStatusReply(2, reply(0, 1, 42, 4, 4).data(), 21, all), 0u);
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(result[0], 0xAB);
  const std::vector<uint8_t> v1 = Words({1627, 50});
  EXPECT_EQ(DecodeTaskStatusReply(1, v1.data(), 8, all), 0u);
  EXPECT_EQ(status, 1627u);
  EXPECT_EQ(error, 50u);
}

TEST(PartnerPayloadsTest, CredentialsAndTheShortReplies) {
  std::vector<uint8_t> credentials(kCredentialsReplySize, 0);
  std::memcpy(credentials.data() + 4, "one-time-user", 13);
  std::memset(credentials.data() + 36, 's', 32);  // fills its field
  char login[260], password[260];
  ASSERT_EQ(DecodeCredentialsReply(credentials.data(), kCredentialsReplySize, login, password), 0u);
  EXPECT_STREQ(login, "one-time-user");
  EXPECT_EQ(std::string(password), std::string(32, 's'));
  PutLittleEndian(credentials.data(), 5, 4);
  EXPECT_EQ(DecodeCredentialsReply(credentials.data(), kCredentialsReplySize, login, password), 5u);

  const std::vector<uint8_t> statuses = Words({1, 0, 1});
  const SyncStatusesReply got = DecodeSyncStatusesReply(statuses.data());
  EXPECT_EQ(got.status_of_requester, 1u);
  EXPECT_EQ(got.correct_shutdown, 1u);

  std::vector<uint8_t> abort(kAbortReplySize, 0);
  abort[0] = 2;
  abort[1] = ssc::kScsiCheckCondition;
  abort[2 + 2] = 5;
  const AbortReply aborted = DecodeAbortReply(abort.data());
  EXPECT_EQ(aborted.status, 2);
  EXPECT_EQ(aborted.scsi_status, ssc::kScsiCheckCondition);
  EXPECT_EQ(aborted.sense[2], 5);

  std::vector<uint8_t> stats(kReplicationStatsSize, 0);
  PutLittleEndian(stats.data(), 1, 4);
  PutLittleEndian(stats.data() + 24, 0x1234567890ull, 8);
  EXPECT_EQ(DecodeReplicationStats(stats.data()).next_time, 0x1234567890ull);

  const SyncStatusRecord status = DecodeSyncStatusRecord(1, Words({2, 50, 1, 9, 9}).data());
  EXPECT_EQ(status.percent, 50u);
  EXPECT_EQ(status.elapsed_seconds, 0u);  // version 1 carries no times
}

}  // namespace
}  // namespace duplane
