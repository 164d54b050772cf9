/*
 * Lets clients on every node write over one shared range at the same time, then judges whether the
 * images hold something those writes could have left. Start gives each client a thread in Run,
 * which draws a write, sends it through Send and appends it to log_ with its times and outcome.
 * Each written block carries its write's number, by which Check and Describe lead from bytes back
 * to the log. log_lock_ guards the log and its counts, and logged_ wakes those waiting on them.
 * Judge the images only after Join or Stop, because a write under way is not in the log yet.
 */
#include "mirror_plugin/e2e/tests/overlapping_writers.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <utility>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/runtime/big_endian.h"

namespace duplane::e2e {

using storage_service::testing::IscsiContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;
using test_support::MirrorNodes;

namespace {

// The address a WRITE SAME's block names: it stands for every block of the write.
constexpr uint64_t kEveryBlock = UINT64_MAX;
// A write that a node holds longer than this counts as failed: the client goes on elsewhere.
constexpr int kCommandLimitSeconds = 30;
constexpr uint8_t kSenseMiscompare = 0x0E;

std::string ClientName(size_t client) {
  return "iqn.2026-12.local.client:overlapping-" + std::to_string(client);
}

// A refused login comes back as an empty context, which Run takes as the sign to try the next
// node.
IscsiContext LogInTo(MirrorNodes& mirror, size_t n, size_t client) {
  IscsiContext context = SessionTo(mirror, n, ClientName(client));
  if (context) iscsi_set_timeout(context.get(), kCommandLimitSeconds);
  return context;
}

// Each block is labelled with its own address, so three blocks from 100 carry 100, 101 and 102,
// and data that landed at the wrong place shows.
std::vector<uint8_t> BlocksOf(uint64_t number, uint64_t first, uint32_t blocks) {
  std::vector<uint8_t> data;
  data.reserve(size_t{blocks} * OverlappingWriters::kBlockBytes);
  for (uint32_t i = 0; i < blocks; ++i) {
    const std::vector<uint8_t> block = WrittenBlock(number, first + i);
    data.insert(data.end(), block.begin(), block.end());
  }
  return data;
}

// Whether the command that `start` queues on `session` (see RunToEnd) ended GOOD; one without an
// answer did not.
template <typename Start>
bool Good(iscsi_context* session, Start start, bool* miscompared = nullptr) {
  const ScsiTask task = RunToEnd(session, start);
  // Without an answer `miscompared` keeps the caller's value, so it must be set to false
  // beforehand.
  if (!task) return false;
  if (miscompared != nullptr) {
    *miscompared = task->status == SCSI_STATUS_CHECK_CONDITION &&
                   task->sense.key == kSenseMiscompare;
  }
  return task->status == SCSI_STATUS_GOOD;
}

// What blocks [from, from + count) of `bytes` hold, as runs of one write's blocks (by the
// write's number) or of zeros: "1181-1196 zeros, 1197-1206 write 42".
std::string Runs(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t count) {
  constexpr uint32_t kBytes = OverlappingWriters::kBlockBytes;
  const auto holder = [&](uint64_t b) -> std::string {
    const uint8_t* block = bytes.data() + b * kBytes;
    if (std::all_of(block, block + kBytes, [](uint8_t byte) { return byte == 0; })) return "zeros";
    return "write " + std::to_string(BigEndian(block, 8));
  };
  // Only whole blocks present in `bytes` are described; a short image gives fewer runs and an
  // empty one gives an empty text.
  const uint64_t end = std::min<uint64_t>(from + count, bytes.size() / kBytes);
  std::string text;
  for (uint64_t b = from; b < end;) {
    const std::string held = holder(b);
    uint64_t last = b;
    while (last + 1 < end && holder(last + 1) == held) ++last;
    text += (text.empty() ? "" : ", ") + std::to_string(b) +
            (last == b ? "" : "-" + std::to_string(last)) + " " + held;
    b = last + 1;
  }
  return text;
}

}  // namespace

// Bytes 0-7 hold the write's number, 8-15 the address, and each further 8-byte word mixes both
// with its own offset, so a block torn between two writes matches neither. The sum with the offset
// may wrap: for the address UINT64_MAX the word at 16 uses 15, the same when writing and when
// checking.
std::vector<uint8_t> WrittenBlock(uint64_t number, uint64_t lba) {
  std::vector<uint8_t> block(OverlappingWriters::kBlockBytes);
  PutBigEndian(block.data(), number, 8);
  PutBigEndian(block.data() + 8, lba, 8);
  for (size_t at = 16; at + 8 <= block.size(); at += 8) {
    PutBigEndian(block.data() + at, number * 0x9E3779B97F4A7C15ull ^ (lba + at), 8);
  }
  return block;
}

size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t common = std::min(a.size(), b.size());
  // Bytes that only the longer copy has count as differing, so an empty read against 512 bytes
  // gives 512 and never passes for equal.
  size_t differing = std::max(a.size(), b.size()) - common;
  for (size_t i = 0; i < common; ++i) differing += a[i] != b[i] ? 1 : 0;
  return differing;
}

OverlappingWriters::OverlappingWriters(MirrorNodes& mirror, std::vector<WriteKind> kinds,
                                       uint32_t seed)
    : mirror_(mirror), kinds_(std::move(kinds)), seed_(seed) {}

// The threads use this object's members, and destroying a thread that is still joinable ends the
// process, so they are stopped and joined first.
OverlappingWriters::~OverlappingWriters() { Stop(); }

void OverlappingWriters::Start(size_t writes_per_node) {
  // The steady clock orders the writes and gives their offsets; the wall clock only lets a report
  // be matched with the nodes' logs.
  started_ = std::chrono::steady_clock::now();
  started_wall_ = std::chrono::system_clock::now();
  for (size_t client = 0; client < mirror_.count() * kClientsPerNode; ++client) {
    clients_.emplace_back([this, client, writes_per_node] {
      // The division drops the remainder: if a node had 4 clients, 10 writes per node would become
      // 2 for each client, 8 in all.
      Run(client, writes_per_node / kClientsPerNode);
    });
  }
}

void OverlappingWriters::Join() {
  for (std::thread& client : clients_) {
    // Threads joined earlier are skipped, so Join, Stop and the destructor may follow one another.
    if (client.joinable()) client.join();
  }
}

void OverlappingWriters::Stop() {
  {
    // Set under the lock, so that a client between testing stop_ and falling asleep in Run cannot
    // miss the wake-up. A command already sent still runs to its end before Join returns.
    std::lock_guard hold(log_lock_);
    stop_ = true;
  }
  logged_.notify_all();
  Join();
}

bool OverlappingWriters::WaitForAcknowledged(size_t more, std::chrono::seconds limit) {
  std::unique_lock hold(log_lock_);
  // The goal counts from this call: with 40 acknowledged and 20 more wanted it is 60. If the
  // clients run out of writes before that, the call waits out its limit and returns false.
  const size_t goal = acknowledged_ + more;
  return logged_.wait_for(hold, limit, [&] { return acknowledged_ >= goal; });
}

WriteKind OverlappingWriters::Pick(uint32_t random) const {
  // A kind listed twice is drawn twice as often, and an empty list, which would divide by zero,
  // means plain WRITE(16).
  return kinds_.empty() ? WriteKind::kWrite16 : kinds_[random % kinds_.size()];
}

// Returns whether the node answered, which decides if the client stays with it. It also clears
// landed_maybe where nothing can have reached the target blocks; a false return without that
// leaves the write as one that may have landed.
bool OverlappingWriters::Send(iscsi_context* session, size_t client, Write* write) {
  const uint64_t lba = write->first;
  switch (write->kind) {
    case WriteKind::kWrite10: {
      std::vector<uint8_t> data = BlocksOf(write->number, lba, write->blocks);
      return Good(session, [&](iscsi_command_cb done, void* end) {
        return iscsi_write10_task(session, 0, static_cast<uint32_t>(lba), data.data(),
                                  static_cast<uint32_t>(data.size()), kBlockBytes, 0, 0, 0, 0, 0,
                                  done, end);
      });
    }
    case WriteKind::kWrite16: {
      std::vector<uint8_t> data = BlocksOf(write->number, lba, write->blocks);
      return Good(session, [&](iscsi_command_cb done, void* end) {
        return iscsi_write16_task(session, 0, lba, data.data(), static_cast<uint32_t>(data.size()),
                                  kBlockBytes, 0, 0, 0, 0, 0, done, end);
      });
    }
    case WriteKind::kWriteSame: {
      std::vector<uint8_t> block = WrittenBlock(write->number, kEveryBlock);
      return Good(session, [&](iscsi_command_cb done, void* end) {
        return iscsi_writesame10_task(session, 0, static_cast<uint32_t>(lba), block.data(),
                                      kBlockBytes, static_cast<uint16_t>(write->blocks), 0, 0, 0,
                                      0, done, end);
      });
    }
    case WriteKind::kUnmap: {
      // The second range is passed on only when it has blocks; it may overlap the first.
      unmap_list ranges[2] = {{lba, write->blocks}, {write->second_first, write->second_blocks}};
      return Good(session, [&](iscsi_command_cb done, void* end) {
        return iscsi_unmap_task(session, 0, 0, 0, ranges, write->second_blocks != 0 ? 2 : 1, done,
                                end);
      });
    }
    case WriteKind::kExtendedCopy: {
      // The copy's source holds the write's blocks: what it leaves names it as a WRITE SAME's do.
      const uint64_t source = kCopySources + client * kLongestWrite;
      // The clients' sources lie kLongestWrite blocks apart and no write is longer, so one
      // client's copy cannot pick up another's blocks.
      std::vector<uint8_t> block = WrittenBlock(write->number, kEveryBlock);
      const bool source_written = Good(session, [&](iscsi_command_cb done, void* end) {
        return iscsi_writesame10_task(session, 0, static_cast<uint32_t>(source), block.data(),
                                      kBlockBytes, static_cast<uint16_t>(write->blocks), 0, 0, 0,
                                      0, done, end);
      });
      if (!source_written) {
        // The copy was never sent, so the target blocks cannot hold this write.
        write->landed_maybe = false;
        return false;
      }
      // Only the copy touches the target, so its time starts here. With the earlier start, Check
      // would let a write acknowledged during the preparation stand last, although the copy surely
      // came after it.
      write->start = std::chrono::steady_clock::now();
      return ExtendedCopy(session, CopyList({}, 0xFFFF, 0xFFFF, static_cast<uint16_t>(write->blocks),
                                            source, lba)) ==
             std::make_pair(int{SCSI_STATUS_GOOD}, 0);
    }
    case WriteKind::kCompareAndWrite: {
      std::vector<uint8_t> data = ReadThrough(session, lba, kBlockBytes);
      if (data.empty()) return false;
      const std::vector<uint8_t> next = WrittenBlock(write->number, lba);
      // The command takes both halves in one buffer: the block expected on the node, then the
      // block to put there.
      data.insert(data.end(), next.begin(), next.end());
      bool miscompared = false;
      const bool good = Good(
          session,
          [&](iscsi_command_cb done, void* end) {
            return iscsi_compareandwrite_task(session, 0, lba, data.data(),
                                              static_cast<uint32_t>(data.size()), kBlockBytes, 0,
                                              0, 0, 0, 0, done, end);
          },
          &miscompared);
      // A write between the read and the comparison: nothing was written, and that is an answer.
      if (miscompared) write->landed_maybe = false;
      // A miscompare counts as answered, so the client stays on this node, while the cleared
      // landed_maybe keeps Run from recording an acknowledgement.
      return good || miscompared;
    }
  }
  return false;
}

void OverlappingWriters::Run(size_t client, size_t writes) {
  // Each client has its own repeatable sequence: seed 1 gives client 0 the value 7919 and client 1
  // the value 7920. Failed logins draw nothing, so the same seed gives the same writes whatever
  // the nodes do; only the timing and the node differ.
  std::mt19937 random(seed_ * 7919u + static_cast<uint32_t>(client));
  // Nodes count from 1: with 2 clients per node, clients 0 and 1 are at home on node 1, clients 2
  // and 3 on node 2.
  const size_t home = client / kClientsPerNode + 1;
  size_t node = home;
  size_t away = 0;  // writes sent elsewhere since the client left its home node
  IscsiContext session;
  // The count goes up only after a write was sent, so a refused login uses up none of the client's
  // writes.
  for (size_t i = 0; i < writes && !stop_;) {
    if (node != home && return_home_ && away >= kWritesAway) {
      session.reset();
      node = home;
    }
    // This also applies when home then refuses the login: the client goes on elsewhere and tries
    // home again only after another kWritesAway writes.
    if (node == home) away = 0;
    if (!session) {
      session = LogInTo(mirror_, node, client);
      if (!session) {
        // The rotation wraps around: of three nodes, 1 leads to 2, 2 to 3 and 3 back to 1.
        node = node % mirror_.count() + 1;
        // No node took the login (a killed one, one still rejoining): a short pause keeps the
        // client from spinning on refused logins; Stop ends it at once.
        std::unique_lock hold(log_lock_);
        logged_.wait_for(hold, std::chrono::milliseconds(50), [this] { return stop_.load(); });
        continue;
      }
    }
    Write write;
    // The client's number plus one fills the upper half and the write's the lower, so numbers are
    // unique without a shared counter and never zero, which would look like an unmapped block.
    // Client 1's third write is 2 * 2^32 + 3 = 8589934595.
    write.number = (uint64_t{client} + 1) << 32 | (i + 1);
    write.kind = Pick(random());
    write.blocks = write.kind == WriteKind::kCompareAndWrite ? 1 : random() % kLongestWrite + 1;
    // The last start drawn still fits the whole write: 4 blocks in a range of 100 would start at 0
    // to 96.
    write.first = random() % (kBlocks - write.blocks + 1);
    if (write.kind == WriteKind::kUnmap && random() % 2 == 0) {
      write.second_blocks = random() % kLongestWrite + 1;
      write.second_first = random() % (kBlocks - write.second_blocks + 1);
    }
    write.node = node;
    // Taken before sending, and the end after the answer, so the logged span encloses the time in
    // which the node worked. Check can then call one write later than another only when it truly
    // was.
    write.start = std::chrono::steady_clock::now();
    const bool answered = Send(session.get(), client, &write);
    const auto end = std::chrono::steady_clock::now();
    {
      std::lock_guard hold(log_lock_);
      write.ended = end;
      // A refused comparison still raises the count of answers below, but gets no acknowledgement
      // time, since it put nothing on the disk.
      if (answered && write.landed_maybe) write.acknowledged = end;
      // Failed writes are logged too: they may have landed without the client hearing of it, and
      // Check must recognise their blocks.
      log_.push_back(write);
      if (answered) ++acknowledged_;
      else ++failed_;
    }
    logged_.notify_all();
    ++i;
    ++away;
    if (!answered) {
      // The node is gone or turned the client away: the next one takes the writes.
      session.reset();
      node = node % mirror_.count() + 1;
    }
  }
}

// Goes from the log outwards: node 1's image is checked against the writes, the other images
// against node 1's, and last what each node serves against that same image. The first mismatch
// ends it with a report; an empty text means one copy everywhere.
std::string OneCopyEverywhere(MirrorNodes& mirror, const OverlappingWriters& writers) {
  constexpr size_t kRangeBytes = OverlappingWriters::kBlocks * OverlappingWriters::kBlockBytes;
  const std::vector<uint8_t> first = ImageBytes(mirror.ImagePath(1), 0, kRangeBytes);
  // Stays 0 when Check refuses the image for its size, so the report then describes block 0.
  uint64_t wrong = 0;
  if (std::string checked = writers.Check(first, &wrong); !checked.empty()) {
    // What each node holds there, and what may have: which of them lost or kept what.
    std::string text = "node 1's image: " + checked;
    for (size_t n = 1; n <= mirror.count(); ++n) {
      const std::vector<uint8_t> image = ImageBytes(mirror.ImagePath(n), 0, kRangeBytes);
      // The surroundings start 8 blocks earlier, or at 0 near the beginning: block 100 shows 92 to
      // 139, block 3 shows 0 to 47.
      text += "; node " + std::to_string(n) + " holds " + writers.Describe(image, wrong) +
              " (around it: " + Runs(image, wrong - std::min<uint64_t>(wrong, 8), 48) + ")";
    }
    return text + "; " + writers.WritesOver(wrong);
  }
  for (size_t n = 2; n <= mirror.count(); ++n) {
    const std::vector<uint8_t> other = ImageBytes(mirror.ImagePath(n), 0, kRangeBytes);
    const size_t differing = DifferingBytes(first, other);
    if (differing != 0) {
      std::string text = std::to_string(differing) +
                         " bytes differ between the images of nodes 1 and " + std::to_string(n);
      // The first few blocks that differ, with the write each node holds there.
      size_t shown = 0;
      for (uint64_t b = 0; b < OverlappingWriters::kBlocks && shown < 4; ++b) {
        const auto at = [b](const std::vector<uint8_t>& bytes) {
          return bytes.begin() + b * OverlappingWriters::kBlockBytes;
        };
        // Comparing the sizes first keeps std::equal from running past a short image; then the
        // first four blocks are listed whatever they hold.
        if (other.size() == first.size() &&
            std::equal(at(first), at(first) + OverlappingWriters::kBlockBytes, at(other))) {
          continue;
        }
        text += "; block " + std::to_string(b) + ": node 1 holds " + writers.Describe(first, b) +
                ", node " + std::to_string(n) + " " + writers.Describe(other, b);
        ++shown;
      }
      return text;
    }
  }
  for (size_t n = 1; n <= mirror.count(); ++n) {
    IscsiContext reader = ServingSession(mirror, n, "iqn.2026-12.local.client:overlap-reader");
    if (!reader) return "node " + std::to_string(n) + " takes no login";
    // Bytes the node did not deliver count as differing, so a failed read is reported as well.
    const size_t differing = DifferingBytes(ReadThrough(reader.get(), 0, kRangeBytes), first);
    if (differing != 0) {
      return std::to_string(differing) + " bytes differ between node " + std::to_string(n) +
             "'s portal and node 1's image";
    }
  }
  return "";
}

// Takes log_lock_ itself, so it must not be called with the lock held; Shown takes none and may
// run under it.
std::string OverlappingWriters::Describe(const std::vector<uint8_t>& bytes, uint64_t b) const {
  if (bytes.size() < (b + 1) * kBlockBytes) return "nothing (the copy is short)";
  const uint8_t* block = bytes.data() + b * kBlockBytes;
  if (std::all_of(block, block + kBlockBytes, [](uint8_t byte) { return byte == 0; })) {
    return "zeros";
  }
  const uint64_t number = BigEndian(block, 8);
  std::lock_guard hold(log_lock_);
  const auto found = std::find_if(log_.begin(), log_.end(),
                                  [number](const Write& write) { return write.number == number; });
  if (found == log_.end()) return "bytes of no write (number " + std::to_string(number) + ")";
  return Shown(*found);
}

std::string OverlappingWriters::WritesOver(uint64_t b) const {
  std::lock_guard hold(log_lock_);
  // The pointers into log_ hold only while the lock keeps clients from appending, so the text is
  // finished before it is released.
  std::vector<const Write*> over;
  for (const Write& write : log_) {
    if (Covers(write, b)) over.push_back(&write);
  }
  std::sort(over.begin(), over.end(),
            [](const Write* a, const Write* z) { return a->start < z->start; });
  const std::time_t wall = std::chrono::system_clock::to_time_t(started_wall_);
  std::tm utc{};
  gmtime_r(&wall, &utc);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &utc);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          started_wall_.time_since_epoch()).count() % 1000;
  // Adding 1000 and cutting the first digit keeps leading zeros: 7 ms becomes 1007 and then "007".
  std::string text = "the writes over block " + std::to_string(b) + " (times since " + clock +
                     "." + std::to_string(1000 + millis).substr(1) + " UTC):";
  for (const Write* write : over) {
    text += "\n  " + Shown(*write) + (write->landed_maybe ? "" : ", refused whole");
  }
  return text;
}

bool OverlappingWriters::Covers(const Write& write, uint64_t b) {
  const bool in_first = b >= write.first && b < write.first + write.blocks;
  // A write without a second range has zero blocks there, so this is false for it at any address.
  const bool in_second = b >= write.second_first && b < write.second_first + write.second_blocks;
  return in_first || in_second;
}

std::string OverlappingWriters::Shown(const Write& write) const {
  // Indexed by the value of WriteKind, so the names must stand in the order of its enumerators.
  static constexpr const char* kKinds[] = {"WRITE(10)", "WRITE(16)", "WRITE SAME", "UNMAP",
                                           "COMPARE AND WRITE", "EXTENDED COPY"};
  const auto since = [this](std::chrono::steady_clock::time_point at) {
    return std::to_string(
               std::chrono::duration_cast<std::chrono::milliseconds>(at - started_).count()) +
           " ms";
  };
  const std::string second = write.second_blocks == 0 ? std::string()
                                                      : " and " + std::to_string(write.second_first) +
                                                            "+" + std::to_string(write.second_blocks);
  return "write " + std::to_string(write.number) + " (" + kKinds[static_cast<int>(write.kind)] +
         " of blocks " + std::to_string(write.first) + "+" + std::to_string(write.blocks) + second +
         " through node " + std::to_string(write.node) + ", sent at " + since(write.start) +
         (write.acknowledged ? ", acknowledged at " : ", not acknowledged, ended at ") +
         since(write.ended) + ")";
}

// Rebuilds no single order of the writes; for each block it asks whether the content is one that
// some order allowed by the logged times could leave.
std::string OverlappingWriters::Check(const std::vector<uint8_t>& bytes, uint64_t* block) const {
  // The slices below rely on the exact size. This return leaves `block` untouched.
  if (bytes.size() != kBlocks * kBlockBytes) {
    return "the copy has " + std::to_string(bytes.size()) + " bytes";
  }
  std::lock_guard hold(log_lock_);
  std::vector<std::vector<const Write*>> covering(kBlocks);
  for (const Write& write : log_) {
    if (!write.landed_maybe) continue;
    for (uint64_t b = 0; b < kBlocks; ++b) {
      if (Covers(write, b)) covering[b].push_back(&write);
    }
  }
  std::map<uint64_t, const Write*> by_number;
  // Refused writes are included here but not in `covering`, so a block holding one is found by
  // number and still reported as wrong.
  for (const Write& write : log_) by_number[write.number] = &write;
  const std::vector<uint8_t> zeros(kBlockBytes, 0);
  // What block `b` holds wrong, if anything.
  const auto wrong_at = [&](uint64_t b) -> std::string {
    // A write is overtaken where an acknowledged one over the block began after its
    // acknowledgement; any other may stand last.
    std::optional<std::chrono::steady_clock::time_point> latest_start;
    for (const Write* write : covering[b]) {
      if (write->acknowledged && (!latest_start || write->start > *latest_start)) {
        latest_start = write->start;
      }
    }
    // If one write was acknowledged at 20 ms and another, sent at 30, at 40, latest_start is 30
    // and the first cannot stand last. One sent at 10 and acknowledged at 35 overlapped the second
    // and can. A write without acknowledgement has no known end, so it always can.
    auto may_stand_last = [&](const Write* write) {
      return !latest_start || !write->acknowledged || *write->acknowledged >= *latest_start;
    };
    const std::vector<uint8_t> block(bytes.begin() + b * kBlockBytes,
                                     bytes.begin() + (b + 1) * kBlockBytes);
    if (block == zeros) {
      // With no acknowledged write over the block, zeros may simply be what it held before;
      // otherwise an UNMAP must be able to stand last.
      const bool unmapped = !latest_start ||
          std::any_of(covering[b].begin(), covering[b].end(), [&](const Write* write) {
            return write->kind == WriteKind::kUnmap && may_stand_last(write);
          });
      if (unmapped) return "";
      return "holds zeros, which no UNMAP that may stand last left";
    }
    const uint64_t number = BigEndian(block.data(), 8);
    const auto found = by_number.find(number);
    const bool covers =
        found != by_number.end() &&
        std::find(covering[b].begin(), covering[b].end(), found->second) != covering[b].end();
    const bool same = found != by_number.end() && (found->second->kind == WriteKind::kWriteSame ||
                                                   found->second->kind == WriteKind::kExtendedCopy);
    // The whole block is compared, not just its number, so a block begun by one write and finished
    // by another fails here. WRITE SAME and EXTENDED COPY blocks are expected with the address
    // that stands for every block.
    if (!covers || block != WrittenBlock(number, same ? kEveryBlock : b)) {
      return "holds bytes no write over it left (number " +
             std::to_string(number) + ")";
    }
    if (!may_stand_last(found->second)) {
      return "holds write " + std::to_string(number) +
             ", which an acknowledged later write overtook: that one is lost";
    }
    return "";
  };
  // Stops at the lowest wrong block, whose number lets the caller look up the writes over it.
  for (uint64_t b = 0; b < kBlocks; ++b) {
    if (std::string wrong = wrong_at(b); !wrong.empty()) {
      if (block != nullptr) *block = b;
      return "block " + std::to_string(b) + " " + wrong;
    }
  }
  return "";
}

}  // namespace duplane::e2e
