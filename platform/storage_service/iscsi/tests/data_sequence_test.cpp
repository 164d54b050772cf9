// Data-Out PDUs lost on the way (a DataSN out of order, or a data digest error, which is also
// rejected): the write fails with CHECK CONDITION (ABORTED COMMAND, PROTOCOL SERVICE CRC ERROR)
// once the data in flight has arrived, nothing reaches the disk, and the session goes on.
#include <algorithm>
#include <vector>

#include "platform/storage_service/iscsi/tests/raw_initiator.h"
#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

using namespace std::string_literals;

constexpr uint32_t kBlock = 512;

// One Data-Out of a block: unsolicited, or answering the R2T of the burst that starts at
// `offset`.
struct DataOut {
  bool solicited;
  uint32_t data_sn;
  uint32_t offset;
  bool final;
};

struct SequenceCase {
  const char* description;
  std::string login_keys;  // what the initiator negotiates besides the defaults
  uint16_t blocks;
  std::vector<DataOut> data_outs;
  friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.description; }
};

const std::string kUnsolicited = "InitialR2T=No\0ImmediateData=No\0"s;
const std::string kSolicited = "InitialR2T=Yes\0ImmediateData=No\0"s;

class DataSequenceTest : public TargetFixture, public ::testing::WithParamInterface<SequenceCase> {
 protected:
  // Reads R2Ts until one asks for the burst at `offset`; its target transfer tag.
  static uint32_t TransferTagFor(RawInitiator& raw, uint32_t offset,
                                 std::vector<Header>* r2ts) {
    for (const Header& r2t : *r2ts) {
      if (Load32(r2t.data() + ready_to_transfer::kBufferOffset) == offset) {
        return Load32(r2t.data() + ready_to_transfer::kTargetTransferTag);
      }
    }
    Header r2t;
    std::string data;
    while (raw.Receive(&r2t, &data) && r2t[bhs::kOpcode] == uint8_t(Opcode::kReadyToTransfer)) {
      r2ts->push_back(r2t);
      if (Load32(r2t.data() + ready_to_transfer::kBufferOffset) == offset) {
        return Load32(r2t.data() + ready_to_transfer::kTargetTransferTag);
      }
    }
    ADD_FAILURE() << "no R2T for offset " << offset;
    return kReservedTag;
  }

  static void SendDataOut(RawInitiator& raw, const DataOut& out, uint32_t transfer_tag,
                          bool spoil_data_digest = false) {
    Header h{};
    h[bhs::kOpcode] = uint8_t(Opcode::kDataOut);
    h[bhs::kFlags] = out.final ? bhs::kFinalBit : 0;
    Store32(h.data() + bhs::kInitiatorTaskTag, 7);
    Store32(h.data() + data_out::kTargetTransferTag, transfer_tag);
    Store32(h.data() + data_out::kDataSn, out.data_sn);
    Store32(h.data() + data_out::kBufferOffset, out.offset);
    ASSERT_TRUE(raw.Send(h, std::string(kBlock, 'y'), spoil_data_digest));
  }

  // The write's response: CHECK CONDITION with the CRC error sense.
  static void ExpectCrcErrorResponse(RawInitiator& raw) {
    Header response;
    std::string data;
    ASSERT_TRUE(raw.Receive(&response, &data));
    ASSERT_EQ(response[bhs::kOpcode], uint8_t(Opcode::kScsiResponse));
    EXPECT_EQ(Load32(response.data() + bhs::kInitiatorTaskTag), 7u);
    EXPECT_EQ(response[scsi_response::kStatus], kScsiStatusCheckCondition);
    ASSERT_GE(data.size(), scsi_response::kSenseLengthField + 14);
    const auto* sense = reinterpret_cast<const uint8_t*>(data.data()) +
                        scsi_response::kSenseLengthField;
    EXPECT_EQ(sense[2] & 0x0f, ssc::kSenseAbortedCommand);
    EXPECT_EQ(sense[12], 0x47);  // PROTOCOL SERVICE CRC ERROR
    EXPECT_EQ(sense[13], 0x05);
  }

  // The session answers a NOP-Out.
  static void ExpectAlive(RawInitiator& raw) { EXPECT_TRUE(Pings(raw, 2)); }

  // The first blocks of the disk, read through a session of libiscsi's, hold no 'y'.
  void ExpectDiskUntouched(uint16_t blocks) {
    IscsiContext context = NewContext();
    ASSERT_TRUE(Connect(context.get())) << iscsi_get_error(context.get());
    ScsiTaskPtr read(iscsi_read10_sync(context.get(), 0, 0, blocks * kBlock, kBlock, 0, 0, 0,
                                       0, 0));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->status, SCSI_STATUS_GOOD);
    ASSERT_EQ(read->datain.size, int(blocks * kBlock));
    EXPECT_EQ(std::count(read->datain.data, read->datain.data + read->datain.size, 'y'), 0);
  }
};

TEST_P(DataSequenceTest, WriteFailsWithCrcErrorAndSessionGoesOn) {
  const SequenceCase& c = GetParam();
  StartEngine();
  {
    RawInitiator raw(engine_->port());
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(LogIn(raw, kTargetName, c.login_keys));
    Header write = WriteHeader(c.blocks * kBlock, c.blocks);
    const bool unsolicited = !c.data_outs.front().solicited;
    if (unsolicited) write[bhs::kFlags] &= uint8_t(~bhs::kFinalBit);  // Data-Out follows
    ASSERT_TRUE(raw.Send(write));
    std::vector<Header> r2ts;
    for (const DataOut& out : c.data_outs) {
      const uint32_t tag = out.solicited ? TransferTagFor(raw, 0, &r2ts) : kReservedTag;
      SendDataOut(raw, out, tag);
    }
    ExpectCrcErrorResponse(raw);
    ExpectAlive(raw);
  }
  ExpectDiskUntouched(c.blocks);
}

INSTANTIATE_TEST_SUITE_P(
    OutOfOrder, DataSequenceTest,
    ::testing::Values(
        SequenceCase{"unsolicited, DataSN 0 twice", kUnsolicited, 2,
                     {{false, 0, 0, false}, {false, 0, kBlock, true}}},
        SequenceCase{"unsolicited, one PDU with DataSN 27", kUnsolicited, 1,
                     {{false, 27, 0, true}}},
        SequenceCase{"unsolicited, DataSN 0xffffffff", kUnsolicited, 1,
                     {{false, 0xffffffff, 0, true}}},
        SequenceCase{"unsolicited, DataSN 1 then 0", kUnsolicited, 2,
                     {{false, 1, 0, false}, {false, 0, kBlock, true}}},
        SequenceCase{"solicited, DataSN 1 then 2", kSolicited, 2,
                     {{true, 1, 0, false}, {true, 2, kBlock, true}}}));

// With two R2Ts outstanding, the response waits until the burst without the error has ended
// too: a NOP-Out sent after the faulty burst is answered first.
TEST_F(DataSequenceTest, ResponseWaitsForEveryOutstandingBurst) {
  EngineSettings settings;
  settings.max_outstanding_r2t = 2;
  StartEngine(settings);
  RawInitiator raw(engine_->port());
  ASSERT_TRUE(raw.connected());
  ASSERT_TRUE(LogIn(raw, kTargetName, kSolicited + "MaxBurstLength=512\0MaxOutstandingR2T=2\0"s));
  ASSERT_TRUE(raw.Send(WriteHeader(2 * kBlock, 2)));
  std::vector<Header> r2ts;
  SendDataOut(raw, {true, 5, 0, true}, TransferTagFor(raw, 0, &r2ts));
  const uint32_t second = TransferTagFor(raw, kBlock, &r2ts);
  ExpectAlive(raw);
  SendDataOut(raw, {true, 0, kBlock, true}, second);
  ExpectCrcErrorResponse(raw);
  ExpectAlive(raw);
}

// A Data-Out whose data digest is wrong is rejected, and its write fails the same way.
TEST_F(DataSequenceTest, DataDigestErrorIsRejectedAndFailsTheWrite) {
  StartEngine();
  {
    RawInitiator raw(engine_->port());
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(
        LogIn(raw, kTargetName, kUnsolicited + "HeaderDigest=CRC32C\0DataDigest=CRC32C\0"s));
    raw.UseDigests(true);
    Header write = WriteHeader(2 * kBlock, 2);
    write[bhs::kFlags] &= uint8_t(~bhs::kFinalBit);
    ASSERT_TRUE(raw.Send(write));
    SendDataOut(raw, {false, 0, 0, false}, kReservedTag, /*spoil_data_digest=*/true);
    Header reject;
    std::string rejected;
    ASSERT_TRUE(raw.Receive(&reject, &rejected));
    ASSERT_EQ(reject[bhs::kOpcode], uint8_t(Opcode::kReject));
    EXPECT_EQ(reject[reject::kReason], reject::kDataDigestError);
    ASSERT_EQ(rejected.size(), kBhsLength);  // the rejected PDU's header
    EXPECT_EQ(uint8_t(rejected[0]), uint8_t(Opcode::kDataOut));
    SendDataOut(raw, {false, 1, kBlock, true}, kReservedTag);
    ExpectCrcErrorResponse(raw);
    ExpectAlive(raw);
    EXPECT_TRUE(raw.digests_ok());
  }
  ExpectDiskUntouched(2);
}

}  // namespace
}  // namespace storage_service::iscsi
