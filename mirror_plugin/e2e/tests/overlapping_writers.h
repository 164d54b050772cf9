// Clients that write one small range of a mirrored device through every node of MirrorNodes at
// once, so that their writes overlap each other's all the time: WRITE(10), WRITE(16), WRITE
// SAME(10), UNMAP (of one block descriptor or of two), COMPARE AND WRITE and EXTENDED COPY (from
// blocks of the client's own past the range, which it writes first), of the kinds a test
// asks for, at random places and lengths. Every block a write leaves names the write (its number and the block's address), so a
// block read back tells which write left it, and Check judges a node's copy: every block holds
// what a write that may stand last left there (one that no acknowledged write over the block
// began after), or zeros where an UNMAP may stand last or nothing acknowledged covers it. An
// acknowledged write overwritten by nothing later is so never lost, and two nodes' copies that
// pass can still differ, so the tests compare them besides. A client whose write fails moves on
// to the next node (after the last comes node 1) and logs in there again. Start, Stop and the
// readers run on the test thread; each client has a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/mirror_nodes/mirror_nodes.h"

struct iscsi_context;

namespace duplane::e2e {

enum class WriteKind { kWrite10, kWrite16, kWriteSame, kUnmap, kCompareAndWrite, kExtendedCopy };

class OverlappingWriters {
 public:
  static constexpr uint64_t kBlocks = 2048;  // the range written: the device's first MiB
  static constexpr uint32_t kBlockBytes = 512;
  static constexpr uint32_t kLongestWrite = 32;
  static constexpr size_t kClientsPerNode = 4;
  // The blocks past the range that a client copies from: kLongestWrite of its own each, so
  // the device holds kBlocks + 3 x kClientsPerNode x kLongestWrite blocks at least.
  static constexpr uint64_t kCopySources = kBlocks;

  // Writes of `kinds`, each kind as often as it stands in the list.
  OverlappingWriters(test_support::MirrorNodes& mirror, std::vector<WriteKind> kinds,
                     uint32_t seed);
  ~OverlappingWriters();  // stops the clients
  OverlappingWriters(const OverlappingWriters&) = delete;
  OverlappingWriters& operator=(const OverlappingWriters&) = delete;

  // Starts the clients; each ends after `writes_per_node / kClientsPerNode` writes, or at Stop.
  void Start(size_t writes_per_node);
  // Whether `more` writes have been acknowledged since the call, waited for up to `limit`.
  bool WaitForAcknowledged(size_t more, std::chrono::seconds limit);
  // From now on a client that a failure moved away from the node it started on goes back there
  // after kWritesAway writes elsewhere, as a multipath initiator tries its preferred path again:
  // the writes then go through every node from the moment each one serves again.
  void KeepReturningHome() { return_home_ = true; }
  static constexpr size_t kWritesAway = 8;
  // Waits until every client has ended (Stop ends them after their write in flight).
  void Join();
  void Stop();

  size_t acknowledged() const { return acknowledged_.load(); }
  size_t failed() const { return failed_.load(); }
  // Empty when every block of `bytes` (the range as a node holds it) holds what may stand last;
  // else the first block that does not (in `*block` too, when given), and what it holds.
  std::string Check(const std::vector<uint8_t>& bytes, uint64_t* block = nullptr) const;
  // The write that left block `b` of `bytes` (a node's copy of the range) as the log knows it:
  // its number, kind, node and times since Start, or that it holds zeros or bytes of no write.
  std::string Describe(const std::vector<uint8_t>& bytes, uint64_t b) const;
  // Every write that may have landed on block `b`, in the order they were sent, as Describe
  // shows one: what a block found wrong can have held, to be matched with the nodes' logs.
  std::string WritesOver(uint64_t b) const;

 private:
  struct Write {
    uint64_t number = 0;
    WriteKind kind = WriteKind::kWrite16;
    uint64_t first = 0;
    uint32_t blocks = 0;
    // An UNMAP's second block descriptor (none: 0 blocks), apart from the first or over it.
    uint64_t second_first = 0;
    uint32_t second_blocks = 0;
    size_t node = 0;  // the node it was sent through
    std::chrono::steady_clock::time_point start;
    std::optional<std::chrono::steady_clock::time_point> acknowledged;
    std::chrono::steady_clock::time_point ended;  // answered or failed
    bool landed_maybe = true;  // false when refused as a whole (a miscompare)
  };
  void Run(size_t client, size_t writes);
  // Sends `write` through `session`: whether it was acknowledged; clears landed_maybe when the
  // node refused it without writing.
  bool Send(iscsi_context* session, size_t client, Write* write);
  WriteKind Pick(uint32_t random) const;
  static bool Covers(const Write& write, uint64_t b);
  std::string Shown(const Write& write) const;

  test_support::MirrorNodes& mirror_;
  const std::vector<WriteKind> kinds_;
  const uint32_t seed_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::system_clock::time_point started_wall_;  // the same moment on the nodes' log clock
  std::atomic<bool> stop_{false};
  std::atomic<bool> return_home_{false};
  std::atomic<size_t> acknowledged_{0};
  std::atomic<size_t> failed_{0};
  mutable std::mutex log_lock_;
  std::condition_variable logged_;
  std::vector<Write> log_;  // every write sent, in no order; guarded by log_lock_
  std::vector<std::thread> clients_;
};

// Empty when every node's image holds the same range byte for byte, every node's portal reads
// those bytes and they pass `writers`' check; else what was found (the nodes in step and
// serving).
std::string OneCopyEverywhere(test_support::MirrorNodes& mirror, const OverlappingWriters& writers);

// The block `lba` as write `number` leaves it (a WRITE SAME's one block for every address).
std::vector<uint8_t> WrittenBlock(uint64_t number, uint64_t lba);
// How many bytes of `a` and `b` differ (the whole of the longer's rest counted).
size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace duplane::e2e
