// Reads whose data waits for an initiator that takes it late: the Data-In goes out of each
// task's own buffer, so every read must still return its own blocks however long its data
// waited behind others, digests on or off; an initiator that sends commands and takes none of
// their data stops being read once a bound of waiting data is reached; and a connection that
// goes with data still waiting ends cleanly.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/storage_service/iscsi/tests/raw_initiator.h"
#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

using namespace std::string_literals;

constexpr uint32_t kLateBlock = 512;
constexpr int kLateReceiveBuffer = 64 * 1024;

// Every block holds its own number and a position-dependent pattern.
uint8_t LateDiskByte(uint64_t offset) {
  const uint64_t block = offset / kLateBlock;
  return uint8_t((offset % kLateBlock) < 8 ? block >> (8 * (offset % 8)) : offset * 131 + block);
}

// READ(10) of `blocks` blocks at `lba`, task tag `tag`, CmdSN `cmd_sn`.
Header LateReadHeader(uint32_t tag, uint32_t cmd_sn, uint32_t lba, uint16_t blocks) {
  Header h = CommandHeader(uint8_t(Opcode::kScsiCommand), cmd_sn);
  h[bhs::kFlags] |= scsi_command::kReadBit;
  Store32(h.data() + bhs::kInitiatorTaskTag, tag);
  Store32(h.data() + scsi_command::kExpectedDataTransferLength, uint32_t(blocks) * kLateBlock);
  h[scsi_command::kCdb] = 0x28;
  Store32(h.data() + scsi_command::kCdb + 2, lba);
  Store16(h.data() + scsi_command::kCdb + 7, blocks);
  return h;
}

// What came back for one read.
struct LateReadBack {
  std::string data;
  bool done = false;
  uint8_t status = 0xff;
};

// Receives PDUs until `count` reads have their status; false when the connection failed.
bool ReceiveLateReads(RawInitiator& raw, size_t count, std::map<uint32_t, LateReadBack>* reads) {
  size_t done = 0;
  while (done < count) {
    Header h;
    std::string data;
    if (!raw.Receive(&h, &data)) return false;
    const uint32_t tag = Load32(h.data() + bhs::kInitiatorTaskTag);
    LateReadBack& read = (*reads)[tag];
    const uint8_t opcode = h[bhs::kOpcode] & bhs::kOpcodeMask;
    if (opcode == uint8_t(Opcode::kDataIn)) {
      const uint32_t offset = Load32(h.data() + data_in::kBufferOffset);
      if (read.data.size() < offset + data.size()) read.data.resize(offset + data.size());
      read.data.replace(offset, data.size(), data);
      if (h[bhs::kFlags] & data_in::kStatusBit) {
        read.status = h[data_in::kStatus];
        read.done = true;
        ++done;
      }
    } else if (opcode == uint8_t(Opcode::kScsiResponse)) {
      read.status = h[scsi_response::kStatus];
      read.done = true;
      ++done;
    }
  }
  return true;
}

class LateReaderTest : public TargetFixture {
 protected:
  void StartAndFill(EngineSettings settings = {}) {
    settings.log = [this](LogSeverity, std::string_view line) {
      std::lock_guard lock(log_mutex_);
      log_.emplace_back(line);
      log_changed_.notify_all();
    };
    StartEngine(std::move(settings));
    IscsiContext context = NewContext();
    ASSERT_TRUE(Connect(context.get())) << iscsi_get_error(context.get());
    std::vector<uint8_t> bytes(kDiskBlocks * kLateBlock);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = LateDiskByte(i);
    constexpr uint32_t kChunkBlocks = 2048;
    for (uint32_t lba = 0; lba < kDiskBlocks; lba += kChunkBlocks) {
      ScsiTaskPtr write(iscsi_write10_sync(context.get(), 0, lba, bytes.data() + size_t(lba) * kLateBlock,
                                           kChunkBlocks * kLateBlock, kLateBlock, 0, 0, 0, 0, 0));
      ASSERT_TRUE(write && write->status == SCSI_STATUS_GOOD) << iscsi_get_error(context.get());
    }
  }

  // Whether the disk's blocks from `lba` on came back.
  static ::testing::AssertionResult HoldsLateDiskBlocks(const LateReadBack& read, uint32_t lba,
                                                    uint32_t blocks) {
    if (!read.done || read.status != 0) {
      return ::testing::AssertionFailure() << "status " << int(read.status);
    }
    if (read.data.size() != size_t(blocks) * kLateBlock) {
      return ::testing::AssertionFailure() << read.data.size() << " bytes";
    }
    for (size_t i = 0; i < read.data.size(); ++i) {
      if (uint8_t(read.data[i]) != LateDiskByte(uint64_t(lba) * kLateBlock + i)) {
        return ::testing::AssertionFailure()
               << "byte " << i << " is not block " << lba + i / kLateBlock << "'s";
      }
    }
    return ::testing::AssertionSuccess();
  }

  bool AwaitLogLine(const std::string& part) {
    std::unique_lock lock(log_mutex_);
    return log_changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const std::string& line : log_) {
        if (line.find(part) != std::string::npos) return true;
      }
      return false;
    });
  }

  std::mutex log_mutex_;
  std::condition_variable log_changed_;
  std::vector<std::string> log_;
};

struct LateCase {
  const char* description;
  bool digests;
  friend void PrintTo(const LateCase& c, std::ostream* os) { *os << c.description; }
};

class LateReadsTest : public LateReaderTest, public ::testing::WithParamInterface<LateCase> {};

// Sixteen reads of 512 KiB are in flight before the initiator takes a byte, through a receive
// buffer of 64 KiB: most of their data waits in the target, and each must come back as its own
// blocks (a task given back before its data had gone would be reused, its buffer refilled).
TEST_P(LateReadsTest, EachReadReturnsItsOwnBlocks) {
  const LateCase& c = GetParam();
  StartAndFill();
  RawInitiator raw(engine_->port());
  ASSERT_TRUE(raw.connected());
  raw.SetReceiveBuffer(kLateReceiveBuffer);
  ASSERT_TRUE(LogIn(raw, kTargetName,
                    c.digests ? "HeaderDigest=CRC32C\0DataDigest=CRC32C\0"s : std::string()));
  raw.UseDigests(c.digests);
  constexpr uint32_t kReads = 16;
  constexpr uint16_t kLateBlocks = 1024;
  for (uint32_t i = 0; i < kReads; ++i) {
    ASSERT_TRUE(raw.Send(LateReadHeader(100 + i, 1 + i, i * kLateBlocks, kLateBlocks)));
  }
  std::map<uint32_t, LateReadBack> reads;
  ASSERT_TRUE(ReceiveLateReads(raw, kReads, &reads)) << c.description;
  for (uint32_t i = 0; i < kReads; ++i) {
    EXPECT_TRUE(HoldsLateDiskBlocks(reads[100 + i], i * kLateBlocks, kLateBlocks)) << c.description << ", read " << i;
  }
  EXPECT_TRUE(raw.digests_ok()) << c.description;
}

INSTANTIATE_TEST_SUITE_P(Digests, LateReadsTest,
                         ::testing::Values(LateCase{"no digests", false},
                                           LateCase{"header and data digests", true}));

// An initiator sends 64 reads of 1 MiB and reads nothing: once more than the limit of their
// data waits, the target stops reading commands (and says so once), so it never holds the data
// of them all; when the initiator reads, every read completes with its blocks.
TEST_F(LateReaderTest, AnInitiatorThatTakesNoDataIsNoLongerRead) {
  EngineSettings settings;
  settings.waiting_response_limit = 1024 * 1024;
  StartAndFill(settings);
  RawInitiator raw(engine_->port());
  ASSERT_TRUE(raw.connected());
  raw.SetReceiveBuffer(kLateReceiveBuffer);
  ASSERT_TRUE(LogIn(raw, kTargetName));
  const size_t before = disk_->counts().commands;
  constexpr uint32_t kReads = 64;
  constexpr uint16_t kLateBlocks = 2048;
  constexpr uint32_t kSpan = kDiskBlocks / kLateBlocks;
  for (uint32_t i = 0; i < kReads; ++i) {
    ASSERT_TRUE(raw.Send(LateReadHeader(200 + i, 1 + i, (i % kSpan) * kLateBlocks, kLateBlocks)));
  }
  ASSERT_TRUE(AwaitLogLine("bytes of responses wait for the initiator"))
      << "the target took " << disk_->counts().commands - before << " of " << kReads << " reads";
  // What the socket took besides the limit: a few MiB at most.
  EXPECT_LT(disk_->counts().commands - before, 16u);

  raw.SetReceiveBuffer(1 << 20);
  std::map<uint32_t, LateReadBack> reads;
  ASSERT_TRUE(ReceiveLateReads(raw, kReads, &reads));
  for (uint32_t i = 0; i < kReads; ++i) {
    EXPECT_TRUE(HoldsLateDiskBlocks(reads[200 + i], (i % kSpan) * kLateBlocks, kLateBlocks)) << "read " << i;
  }
  EXPECT_EQ(disk_->counts().commands - before, kReads);
  std::lock_guard lock(log_mutex_);
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                          [](const std::string& line) {
                            return line.find("bytes of responses wait") != std::string::npos;
                          }),
            1);
}

// The initiator leaves while most of its reads' data still waits in the target: the tasks that
// held it are given back, so the connection ends and the engine stops (neither would if a task
// waited for data no one will send), and a new session reads as before.
TEST_F(LateReaderTest, AConnectionThatGoesWithDataWaitingEnds) {
  StartAndFill();
  {
    RawInitiator raw(engine_->port());
    ASSERT_TRUE(raw.connected());
    raw.SetReceiveBuffer(kLateReceiveBuffer);
    ASSERT_TRUE(LogIn(raw, kTargetName));
    for (uint32_t i = 0; i < 16; ++i) ASSERT_TRUE(raw.Send(LateReadHeader(300 + i, 1 + i, i * 1024, 1024)));
    Header h;
    std::string data;
    ASSERT_TRUE(raw.Receive(&h, &data));  // the target is sending
  }
  RawInitiator again(engine_->port());
  ASSERT_TRUE(again.connected());
  ASSERT_TRUE(LogIn(again, kTargetName));
  ASSERT_TRUE(again.Send(LateReadHeader(400, 1, 4096, 8)));
  std::map<uint32_t, LateReadBack> reads;
  ASSERT_TRUE(ReceiveLateReads(again, 1, &reads));
  EXPECT_TRUE(HoldsLateDiskBlocks(reads[400], 4096, 8));
  engine_->Stop();
  engine_.reset();
}

}  // namespace
}  // namespace storage_service::iscsi
