// The performance receiver fed by hand as the control client feeds it: the header, then the
// payload in pieces; what it keeps, what it refuses, and what it reads of each record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dialogs/downloads/server_performance_descriptor.h"
#include "console/dialogs/downloads/server_performance_receiver.h"

namespace {

// The record count and the payload size are separate arguments, so a test can announce a size that
// does not fit its records.
std::string Header(int type, long long records, long long payload) {
  return "<response><CounterType>" + std::to_string(type) + "</CounterType><RecordsCount>" +
         std::to_string(records) + "</RecordsCount><PayloadSize>" + std::to_string(payload) +
         "</PayloadSize></response>";
}

// Appends the low `count` bytes of `value`, lowest byte first: Put(bytes, 0x0102, 2) appends 02,
// then 01. `count` may be at most 8, because shifting a 64-bit value by 64 bits is undefined.
void Put(std::vector<uint8_t>& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Three system records: times 100, 101, 102, loads 10+i and 50+i, memory (i+1) GiB.
std::vector<uint8_t> SystemPayload() {
  // A system record takes 8 + 1 + 1 + 8 = 18 bytes without padding, so the three make 54.
  std::vector<uint8_t> bytes;
  for (uint64_t i = 0; i < 3; ++i) {
    Put(bytes, 100 + i, 8);
    Put(bytes, 10 + i, 1);
    Put(bytes, 50 + i, 1);
    // `i` is 64 bits wide for this shift: the second record's 2 << 30 would already overflow a
    // 32-bit int.
    Put(bytes, (i + 1) << 30, 8);
  }
  return bytes;
}

class DownloadsPerformanceReceiverTest : public ::testing::Test {
 protected:
  // The pieces are cut from `payload` one after another without a bounds check, so their sum must
  // not exceed its size. A failed ASSERT leaves only this helper; the calling test goes on.
  void Receive(const std::string& header, const std::vector<uint8_t>& payload,
               const std::vector<std::size_t>& pieces) {
    receiver_.Reset();
    receiver_.OnReply(header);
    std::size_t at = 0;
    for (const std::size_t piece : pieces) {
      ASSERT_FALSE(receiver_.IsComplete()) << "complete before the piece at " << at;
      receiver_.OnData(payload.data() + at, piece);
      at += piece;
    }
  }
  void ExpectSystemRecords() {
    ASSERT_TRUE(receiver_.IsComplete());
    ASSERT_EQ(receiver_.GetRecordsCount(), 3);
    for (uint32_t i = 0; i < 3; ++i) {
      ServerPerformanceDescriptor sample;
      ASSERT_TRUE(receiver_.GetRecord(i, sample));
      EXPECT_EQ(sample.GetTime(), 100u + i);
      EXPECT_EQ(sample.GetCpuLoad(), static_cast<int32_t>(10 + i));
      EXPECT_EQ(sample.GetMemoryLoad(), static_cast<int32_t>(50 + i));
      EXPECT_EQ(sample.GetMemoryUsed(), uint64_t{i + 1} << 30);
      EXPECT_EQ(sample.GetIops(), 0u) << "a system record fills only its own fields";
    }
  }

  ServerPerformanceReceiver receiver_;
};

TEST_F(DownloadsPerformanceReceiverTest, ASystemPayloadInPiecesOrInOneGivesTheSameThreeRecords) {
  const std::vector<uint8_t> payload = SystemPayload();
  ASSERT_EQ(payload.size(), 54u);
  // The cuts fall inside records: the first piece ends 2 bytes into the second record (18 + 2),
  // the second ends 4 bytes into the third (36 + 4). The receiver has to join the parts.
  Receive(Header(1, 3, 54), payload, {20, 20, 14});
  ExpectSystemRecords();
  Receive(Header(1, 3, 54), payload, {54});
  ExpectSystemRecords();
  ServerPerformanceDescriptor untouched;
  // Index 3 is one past the last record. The refusal must also leave the caller's descriptor as it
  // was.
  EXPECT_FALSE(receiver_.GetRecord(3, untouched));
  EXPECT_EQ(untouched.GetTime(), 0u);
}

TEST_F(DownloadsPerformanceReceiverTest, ADataRecordReadsItsFieldsAtTheirOffsets) {
  std::vector<uint8_t> payload;
  Put(payload, 1300271906, 8);
  // The operations count is four bytes wide here, lowest first, which makes a data record 8 + 4 +
  // 8 + 8 = 28 bytes.
  payload.insert(payload.end(), {0x08, 0x00, 0x00, 0x00});
  Put(payload, 5'000'000, 8);
  // Eight different bytes, so a wrong offset or byte order changes the value read.
  Put(payload, 0x0102030405060708ull, 8);
  Receive(Header(0, 1, 28), payload, {28});
  ASSERT_EQ(receiver_.GetRecordsCount(), 1);
  ServerPerformanceDescriptor sample;
  ASSERT_TRUE(receiver_.GetRecord(0, sample));
  EXPECT_EQ(sample.GetTime(), 1300271906u);
  EXPECT_EQ(sample.GetIops(), 8u);
  EXPECT_EQ(sample.GetReadBandwidth(), 5'000'000u);
  EXPECT_EQ(sample.GetWriteBandwidth(), 0x0102030405060708ull);
}

TEST_F(DownloadsPerformanceReceiverTest, NoRecordsCompleteAtOnceAndANewQueryReplacesTheOld) {
  Receive(Header(1, 3, 54), SystemPayload(), {54});
  receiver_.Reset();
  // With no payload announced, the receiver has to be complete straight after the header, without
  // any OnData call.
  receiver_.OnReply(Header(1, 0, 0));
  EXPECT_TRUE(receiver_.IsComplete());
  EXPECT_EQ(receiver_.GetRecordsCount(), 0);
  EXPECT_FALSE(receiver_.Refused());
  receiver_.Reset();
  receiver_.OnReply("not a document");
  EXPECT_TRUE(receiver_.IsComplete()) << "nothing announced, nothing to wait for";
  EXPECT_EQ(receiver_.GetCounterType(), 1) << "the last header's values stay";
}

TEST_F(DownloadsPerformanceReceiverTest, SizesThatDisagreeOrClaimTooMuchAreRefusedAndReadToTheirEnd) {
  struct Case {
    int type;
    long long records, payload;
  };
  // The sizes are measured against 18 bytes per system record and 28 per data record. The
  // kMaxRecords + 1 case announces a size that matches its count, so only the limit on the count
  // can refuse it.
  const Case cases[] = {
      {1, 3, 100},  // more payload than the records take
      {1, 3, 53},   // less
      {0, 1, 18},   // a system record's size for data records
      {1, 0, 18},   // no records, yet a payload
      {0, ServerPerformanceReceiver::kMaxRecords + 1, (ServerPerformanceReceiver::kMaxRecords + 1) * 28ll},
      {1, -1, 18},
  };
  for (const Case& c : cases) {
    receiver_.Reset();
    receiver_.OnReply(Header(c.type, c.records, c.payload));
    EXPECT_TRUE(receiver_.Refused()) << c.type << " " << c.records << " " << c.payload;
    const std::vector<uint8_t> bytes(4096, 0xAB);
    long long left = c.payload;
    // A refused payload is still fed up to its announced size. For 100 bytes that is one call of
    // 100, after which `left` is negative and the loop ends.
    while (left > 0 && !receiver_.IsComplete()) {
      receiver_.OnData(bytes.data(), static_cast<std::size_t>(std::min<long long>(left, 4096)));
      left -= 4096;
    }
    EXPECT_TRUE(receiver_.IsComplete()) << c.records << " " << c.payload;
    EXPECT_EQ(receiver_.GetRecordsCount(), 0);
  }
}

TEST_F(DownloadsPerformanceReceiverTest, BytesBeyondThePayloadAndOtherTypesKeepNothingExtra) {
  std::vector<uint8_t> payload = SystemPayload();
  payload.resize(80, 0xFF);
  // The second piece holds the 24 bytes still due and 26 bytes of 0xFF beyond them, which must not
  // disturb the records.
  Receive(Header(1, 3, 54), payload, {30, 50});
  ExpectSystemRecords();
  // For type 7 the ten bytes are taken to their end, but the count stays 0 although the header
  // announced two records.
  Receive(Header(7, 2, 10), payload, {10});
  EXPECT_TRUE(receiver_.IsComplete());
  EXPECT_EQ(receiver_.GetRecordsCount(), 0);
  ServerPerformanceDescriptor sample;
  EXPECT_TRUE(receiver_.GetRecord(5, sample)) << "another type fills nothing and answers true";
}

}  // namespace
