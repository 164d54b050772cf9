// WriteOrder: the order in which the overlapping client writes of one mirrored device land on
// this node's storage, the same on every node of the mirror. Each client write is stamped on
// the node it enters by: a 32-bit clock of microseconds that never goes back and passes every
// stamp the node has seen, with the identity of the write's node to break a tie. Of two writes
// that overlap, the one with the later stamp lands last on every node: a write that meets a
// later one (still being written, or written within the keeping time) leaves out the blocks that
// one took, and a write that meets an earlier one still being written waits, before its own
// storage write, until that one's has ended. Every node applies the rule to the same stamps, so
// the images agree in whatever order the writes reach the nodes, and a write that overlaps
// nothing neither waits nor sends anything more. Clocks compare within half their range (about
// 35 minutes), far beyond any write in flight. Safe for concurrent use from any thread; the
// keeping time runs on the current clock (os::CurrentClock).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "mirror_plugin/filters/first_block_index.h"

namespace duplane {

class WriteOrder {
 public:
  struct Stamp {
    uint32_t clock = 0;   // 0: a write of a node that stamps nothing (it is not ordered)
    uint64_t origin = 0;  // the node's identity (OriginOf)
    bool operator==(const Stamp&) const = default;
  };
  struct Range {
    uint64_t first = 0;
    uint32_t blocks = 0;
    bool operator==(const Range&) const = default;
  };

  // Whether `a` is the later of two stamps of different writes.
  static bool Later(const Stamp& a, const Stamp& b);
  // The identity that stands for the node named `name` in every node's stamps.
  static uint64_t OriginOf(const char* name);

  // At most this many written entries are kept, however young: past it the oldest go first.
  static constexpr size_t kMaxKept = size_t{1} << 18;

  explicit WriteOrder(uint64_t keep_milliseconds);
  WriteOrder(const WriteOrder&) = delete;
  WriteOrder& operator=(const WriteOrder&) = delete;

  // How long a written entry is kept for writes stamped earlier that are still on their way.
  void SetKeepMilliseconds(uint64_t milliseconds);
  // Drops the written entries past the keeping time (or past kMaxKept) now, and returns how
  // many went. Each write that enters does so itself; a device gone quiet calls it from time to
  // time, so that the entries of its last burst (tens of megabytes at kMaxKept) do not stay
  // until its next write.
  size_t ExpireKept();

  // Enters a write of this node under `id` with a fresh stamp of `origin`, later than every
  // stamp entered or seen so far: it leaves nothing out. Returns the stamp.
  Stamp EnterLocal(const void* id, uint64_t origin, uint64_t first, uint32_t blocks);
  // The same for a write of several ranges (an UNMAP's block descriptors, which may overlap
  // each other), each entered as it is and none as the stretch between them, which the write
  // leaves alone.
  Stamp EnterLocal(const void* id, uint64_t origin, std::span<const Range> ranges);
  // Enters a write stamped on another node under `id` and returns the pieces of its range, in
  // order, that no later write has taken (none when later ones cover it all). `relayed`: a node
  // other than the write's own passed it on (EnteredOf leaves it out).
  std::vector<Range> Enter(const void* id, const Stamp& stamp, uint64_t first, uint32_t blocks,
                           bool relayed = false);
  // The same for a write of several ranges: the pieces of each range in turn.
  std::vector<Range> Enter(const void* id, const Stamp& stamp, std::span<const Range> ranges,
                           bool relayed = false);
  // Enters as Enter does, with the pieces in `pieces`, only when the write would not wait in
  // AwaitEarlier: false, with nothing entered (the stamp only seen), when an earlier write still
  // being written overlaps a piece.
  bool TryEnter(const void* id, const Stamp& stamp, uint64_t first, uint32_t blocks, bool relayed,
                std::vector<Range>* pieces);
  // Returns once every earlier write that overlapped `id`'s pieces when it entered has ended
  // its storage write. Nothing for an identity not entered.
  void AwaitEarlier(const void* id);
  // The storage write of `id` has ended (written, failed or left out): writes waiting for it go
  // on, and its entries are kept for the keeping time. Nothing for an identity not entered.
  void Finish(const void* id);

  // Whether a write this node stamped `clock`, sent now and arriving within `send_ms`, still
  // finds at its partners the places of the later writes that overlap it: they keep those for
  // the keeping time after they were written, which was after this stamp. An older one would be
  // written whole there, over them.
  bool ArrivesInTime(uint32_t clock, uint64_t send_ms) const;

  // A range of a write as this node entered it, with the write's stamp.
  struct Entered {
    Stamp stamp;
    Range range;
    bool operator==(const Entered&) const = default;
  };
  // The ranges of the writes stamped by `origin` that this node still holds entries of (being
  // written, or written within the keeping time), in the order they entered here, but for
  // those another node relayed: what `origin` itself sent this node, which, once it has gone, it
  // may have sent no other partner.
  std::vector<Entered> EnteredOf(uint64_t origin);

  // The writes being written and the entries kept (for tests).
  size_t in_flight() const;
  size_t kept() const;

 private:
  // Entries are looked up by their first block in classes of length (at most 16 blocks, 256,
  // 4,096, ...), so that a search looks back only as far as its class's longest entry reaches,
  // and one long UNMAP does not widen the search of every short write.
  static constexpr int kLengthClasses = 8;

  struct Entry {
    uint64_t first = 0;
    uint32_t blocks = 0;
    Stamp stamp;
    bool writing = true;
    bool relayed = false;  // passed on by a node other than its own
    std::vector<uint64_t> awaited;  // numbers of earlier entries it waits for
    int length_class = 0;  // its index in by_first_
    bool gone = false;     // expired; its slot goes once the slots before it have gone
  };

  uint32_t NextClock();  // with lock_ held
  void Observe(uint32_t clock);
  // Enters one entry of each range under `id`, their numbers one run; appends each range's
  // pieces to `pieces` (with lock_ held). With `only_unawaited`, enters nothing and returns
  // false when a range would wait for an earlier write.
  // `found`, when given, holds what each range overlaps, searched since the last expiry.
  bool Insert(const void* id, const Stamp& stamp, std::span<const Range> ranges, bool relayed,
              bool only_unawaited, std::vector<Range>* pieces,
              const std::vector<std::vector<uint64_t>>* found = nullptr);
  // The numbers of the entries overlapping [first, first + blocks) (with lock_ held).
  std::vector<uint64_t> Overlapping(uint64_t first, uint32_t blocks) const;
  void Expire(uint64_t now_ms);
  // The entry of `number`, or null once it has expired (with lock_ held).
  Entry* Find(uint64_t number);

  uint64_t keep_ms_;
  mutable std::mutex lock_;
  std::condition_variable finished_;
  uint32_t clock_ = 0;
  bool clock_started_ = false;  // a stamp made or seen: clock_ holds one
  std::deque<Entry> entries_;  // entry numbers first_number_ and on, in the order they entered
  uint64_t first_number_ = 1;
  std::vector<FirstBlockIndex> by_first_;  // of each length class
  struct Run {
    uint64_t first_number = 0;
    size_t count = 0;
  };
  std::unordered_map<const void*, Run> writing_;  // identity -> its entries' numbers
  std::deque<std::pair<uint64_t, uint64_t>> written_;  // (finished at ms, entry number)
};

}  // namespace duplane
