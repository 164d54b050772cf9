// The performance reader fed as the control client feeds it: the header, then the payload in
// one piece or many; what it keeps of each record, what it refuses, and the samples' dates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "automation/model/performance/server_performance.h"
#include "automation/model/performance/server_performance_descriptor.h"

namespace lumivanex {
namespace {

// The three figures are written without being checked against each other, so a test can announce
// sizes that disagree; long long leaves room for counts past 32 bits.
std::string Header(long long type, long long records, long long payload) {
  return "<response><CounterType>" + std::to_string(type) + "</CounterType><RecordsCount>" +
         std::to_string(records) + "</RecordsCount><PayloadSize>" + std::to_string(payload) +
         "</PayloadSize></response>";
}

// Appends the low `count` bytes of `value`, least significant first: 1024 in 4 bytes becomes 0, 4,
// 0, 0. A negative number cast to uint64_t keeps its two's complement bytes when cut to 4.
void Put(std::vector<uint8_t>& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Feeds `payload` after `header` in pieces of the given sizes (the rest in one last piece).
void Feed(ServerPerformanceReceiver& receiver, const std::string& header, const std::vector<uint8_t>& payload,
          const std::vector<std::size_t>& pieces = {}) {
  // The header has to arrive before any data, since it tells the receiver the record kind and the
  // size to expect.
  receiver.Reset();
  receiver.OnReply(header);
  std::size_t at = 0;
  for (std::size_t piece : pieces) {
    // The pieces must not add up to more than the payload; nothing here stops a read past its end.
    receiver.OnData(payload.data() + at, piece);
    at += piece;
  }
  // Skipped when nothing is left, so an empty payload makes no OnData call and completion must
  // come from the header alone.
  if (at < payload.size()) receiver.OnData(payload.data() + at, payload.size() - at);
}

std::vector<ServerPerformanceDescriptor> Samples(const ServerPerformanceReceiver& receiver) {
  std::vector<ServerPerformanceDescriptor> samples(static_cast<std::size_t>(receiver.GetRecordsCount()));
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_TRUE(receiver.GetRecord(static_cast<int32_t>(i), samples[i]));
  return samples;
}

TEST(AutomationPerformanceReceiver, AnIoRecordReadsItsFieldsAtTheirOffsets) {
  // 28 bytes: time stamp at 0 (8 bytes), operations at 8 (4), read bandwidth at 12 (8) and write
  // bandwidth at 20 (8). The 4 at offset 13 is 4 * 256 = 1024, the 8 at offset 21 is 2048.
  const std::vector<uint8_t> record = {1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 4, 0, 0,
                                       0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
  ServerPerformanceReceiver receiver;
  Feed(receiver, Header(0, 1, 28), record);
  ASSERT_TRUE(receiver.IsComplete());
  ASSERT_EQ(receiver.GetRecordsCount(), 1);
  ServerPerformanceDescriptor sample;
  ASSERT_TRUE(receiver.GetRecord(0, sample));
  EXPECT_EQ(sample.GetTimeStamp(), 1);
  EXPECT_EQ(sample.GetIOPS(), 5);
  EXPECT_EQ(sample.GetReadBandwidth(), 1024u);
  EXPECT_EQ(sample.GetWriteBandwidth(), 2048u);
  EXPECT_EQ(sample.GetCPU(), 0);
  EXPECT_FALSE(receiver.GetRecord(1, sample)) << "an index equal to the count";
  EXPECT_FALSE(receiver.GetRecord(-1, sample));
}

TEST(AutomationPerformanceReceiver, ACpuRecordWidensItsPercentBytesWithoutSign) {
  // 18 bytes: time stamp (8), processor load (1), memory load (1) and memory figure (8). Read as
  // signed bytes, 0xFF and 0x80 would give -1 and -128 instead of 255 and 128.
  std::vector<uint8_t> record;
  Put(record, static_cast<uint64_t>(-5), 8);  // a time stamp before 1970
  Put(record, 0xFF, 1);
  Put(record, 0x80, 1);
  Put(record, UINT64_MAX, 8);
  ServerPerformanceReceiver receiver;
  Feed(receiver, Header(1, 1, 18), record);
  ASSERT_EQ(receiver.GetRecordsCount(), 1);
  ServerPerformanceDescriptor sample;
  ASSERT_TRUE(receiver.GetRecord(0, sample));
  EXPECT_EQ(sample.GetTimeStamp(), -5);
  EXPECT_EQ(sample.GetCPU(), 255);
  EXPECT_EQ(sample.GetRAM(), 128);
  EXPECT_EQ(sample.GetMemory(), UINT64_MAX);
  EXPECT_EQ(sample.GetIOPS(), 0);
}

TEST(AutomationPerformanceReceiver, OneChunkAndManyChunksGiveTheSameSamples) {
  std::vector<uint8_t> payload;
  for (uint64_t i = 0; i < 50; ++i) {
    Put(payload, 1300000000 + i, 8);
    Put(payload, static_cast<uint64_t>(-static_cast<int64_t>(i)), 4);  // negative counts arrive as they are
    // From i = 1 on the value lies wholly above the low 32 bits, so a bandwidth cut to 32 bits
    // would show as 0.
    Put(payload, i << 40, 8);
    Put(payload, i * 3, 8);
  }
  ServerPerformanceReceiver whole;
  Feed(whole, Header(0, 50, 1400), payload);
  const std::vector<ServerPerformanceDescriptor> expected = Samples(whole);
  ASSERT_EQ(expected.size(), 50u);
  EXPECT_EQ(expected[7].GetIOPS(), -7);
  // Single bytes; then cuts one byte before the end of the first record, at its end, and one byte
  // into the third, with 843 bytes left for the last piece; then an empty piece and a last byte on
  // its own. Each forces the receiver to carry part of a record over, or to take a piece without
  // data.
  for (const std::vector<std::size_t>& pieces :
       {std::vector<std::size_t>(1400, 1), std::vector<std::size_t>{27, 1, 29, 500}, std::vector<std::size_t>{0, 1399}}) {
    ServerPerformanceReceiver pieced;
    Feed(pieced, Header(0, 50, 1400), payload, pieces);
    ASSERT_TRUE(pieced.IsComplete());
    const std::vector<ServerPerformanceDescriptor> got = Samples(pieced);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].GetTimeStamp(), expected[i].GetTimeStamp()) << i;
      EXPECT_EQ(got[i].GetIOPS(), expected[i].GetIOPS()) << i;
      EXPECT_EQ(got[i].GetReadBandwidth(), expected[i].GetReadBandwidth()) << i;
      EXPECT_EQ(got[i].GetWriteBandwidth(), expected[i].GetWriteBandwidth()) << i;
    }
  }
}

TEST(AutomationPerformanceReceiver, HeadersThatCannotHoldTheirRecordsAreRefusedBeforeAnythingIsKept) {
  struct Case {
    const char* what;
    long long type, records, payload;
    bool refused;
  };
  // The limits are exact: 57 is 2 * 28 + 1, 55 is 3 * 18 + 1, and 86400 samples pass where 86401
  // do not. 4294967297 is 2^32 + 1, which would pass for 1 if it were cut to 32 bits before the
  // check.
  const Case cases[] = {
      {"zero records, zero bytes", 0, 0, 0, false},
      {"negative count", 0, -1, 28, true},
      {"negative size", 1, 1, -18, true},
      {"size not count times 28", 0, 2, 57, true},
      {"size not count times 18", 1, 3, 55, true},
      {"a day of samples", 0, 86400, 86400LL * 28, false},
      {"a day and one", 0, 86401, 86401LL * 28, true},
      {"a count past 32 bits", 1, 4294967297LL, 4294967297LL * 18, true},
      {"huge figures", 0, 999999999999LL, 999999999999LL * 28, true},
  };
  for (const Case& c : cases) {
    ServerPerformanceReceiver receiver;
    receiver.Reset();
    receiver.OnReply(Header(c.type, c.records, c.payload));
    EXPECT_EQ(receiver.Refused(), c.refused) << c.what;
    if (c.refused) {
      // 64 bytes hold two whole records of 28 or three of 18, so a receiver that went on reading
      // after its refusal would show a count above 0.
      const std::vector<uint8_t> junk(64, 0x11);
      receiver.OnData(junk.data(), junk.size());
      EXPECT_EQ(receiver.GetRecordsCount(), 0) << c.what;
    }
  }
  ServerPerformanceReceiver empty;
  Feed(empty, Header(0, 0, 0), {});
  EXPECT_TRUE(empty.IsComplete()) << "nothing announced completes at the header";
  EXPECT_EQ(empty.GetRecordsCount(), 0);
  ServerPerformanceReceiver noHeader;
  Feed(noHeader, "<other/>", {});
  EXPECT_TRUE(noHeader.IsComplete());
  EXPECT_EQ(noHeader.GetRecordsCount(), 0);
  ServerPerformanceReceiver otherType;
  // 20 bytes for 2 records fit neither record size, yet a type other than 0 and 1 is not refused
  // for it.
  Feed(otherType, Header(7, 2, 20), std::vector<uint8_t>(20, 1));
  EXPECT_TRUE(otherType.IsComplete()) << "a type without records is read to its end";
  ServerPerformanceDescriptor untouched;
  EXPECT_EQ(otherType.GetRecordsCount(), 0);
  EXPECT_TRUE(otherType.GetRecord(0, untouched));
  EXPECT_EQ(untouched.GetTimeStamp(), 0);
}

TEST(AutomationPerformanceDescriptor, ClearingKeepsTheOtherFigures) {
  ServerPerformanceDescriptor sample;
  sample.SetData(9, 1, 2);
  sample.ClearBandwidth();
  EXPECT_EQ(sample.GetIOPS(), 9);
  EXPECT_EQ(sample.GetReadBandwidth() + sample.GetWriteBandwidth(), 0u);
  sample.SetData(9, 1, 2);
  sample.ClearIOPS();
  EXPECT_EQ(sample.GetIOPS(), 0);
  EXPECT_EQ(sample.GetWriteBandwidth(), 2u);
}

// The time zone of the process for one test; the one before is restored.
class FixedTimeZone {
 public:
  explicit FixedTimeZone(const char* zone) {
    // Copied into a string because the pointer from getenv may not outlive the setenv below.
    if (const char* before = std::getenv("TZ")) before_ = before;
    setenv("TZ", zone, 1);
    // The C library takes up a changed TZ for certain only through tzset, hence the call after
    // each change. The setting is process-wide, so no other thread should be using local time
    // meanwhile.
    tzset();
  }
  ~FixedTimeZone() {
    if (before_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", before_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string before_;
};

TEST(AutomationPerformanceDescriptor, TheDateIsTheStampInLocalTime) {
  // POSIX zone texts give the hours to add to local time to reach UTC, so a zone east of it has a
  // minus sign.
  FixedTimeZone zone("XST-3");  // three hours east of UTC, all year
  ServerPerformanceDescriptor sample;
  sample.SetTimeStamp(1300271906);  // 2011-03-16 10:38:26 UTC, 13:38:26 local
  // Automation dates count days from 1899-12-30: 2011-03-16 is day 40618, and the local time of
  // day is 49106 of 86400 seconds. 1970-01-01 is day 25569.
  EXPECT_DOUBLE_EQ(sample.GetDateTime(), 40618.0 + (13 * 3600 + 38 * 60 + 26) / 86400.0);
  sample.SetTimeStamp(0);
  EXPECT_DOUBLE_EQ(sample.GetDateTime(), 25569.0 + 3 / 24.0);
  // The range check turns these away before the conversion to clock units, which the extreme
  // stamps would overflow.
  for (int64_t beyond : {INT64_MAX, INT64_MIN, int64_t{253402300800} * 2}) {
    sample.SetTimeStamp(beyond);
    EXPECT_EQ(sample.GetDateTime(), 0) << beyond;
  }
}

}  // namespace
}  // namespace lumivanex
