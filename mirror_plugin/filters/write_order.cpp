#include "mirror_plugin/filters/write_order.h"

#include <algorithm>
#include <chrono>

#include "platform/os/clock.h"

namespace duplane {
namespace {

// Serial-number order of two clocks: `a` is after `b` when it lies less than half the range
// ahead.
bool ClockAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

uint32_t MicrosecondsNow() {
  const auto since_epoch = os::CurrentClock().UtcNow().time_since_epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count());
}

// The longest entry of length class `c`: 16 blocks, 256, 4,096, ..., the last class the rest.
uint64_t ClassLongest(int c) { return uint64_t{16} << (4 * c); }

int LengthClassOf(uint32_t blocks, int classes) {
  int c = 0;
  while (c + 1 < classes && blocks > ClassLongest(c)) ++c;
  return c;
}

bool Overlap(uint64_t first, uint32_t blocks, uint64_t other_first, uint32_t other_blocks) {
  return other_first < first + blocks && first < other_first + other_blocks;
}

// `pieces` less [first, first + blocks).
void CutOut(std::vector<WriteOrder::Range>* pieces, uint64_t first, uint32_t blocks) {
  std::vector<WriteOrder::Range> left;
  const uint64_t end = first + blocks;
  for (const WriteOrder::Range& piece : *pieces) {
    const uint64_t piece_end = piece.first + piece.blocks;
    if (!Overlap(piece.first, piece.blocks, first, blocks)) {
      left.push_back(piece);
      continue;
    }
    if (piece.first < first) {
      left.push_back({piece.first, static_cast<uint32_t>(first - piece.first)});
    }
    if (end < piece_end) left.push_back({end, static_cast<uint32_t>(piece_end - end)});
  }
  *pieces = std::move(left);
}

}  // namespace

bool WriteOrder::Later(const Stamp& a, const Stamp& b) {
  if (a.clock != b.clock) return ClockAfter(a.clock, b.clock);
  return a.origin > b.origin;
}

uint64_t WriteOrder::OriginOf(const char* name) {
  // FNV-1a: the same number for the same name on every node.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char* c = name; c != nullptr && *c != '\0'; ++c) {
    hash = (hash ^ static_cast<uint8_t>(*c)) * 0x100000001b3ull;
  }
  return hash;
}

void WriteOrder::SetKeepMilliseconds(uint64_t milliseconds) {
  std::lock_guard hold(lock_);
  keep_ms_ = milliseconds;
}

size_t WriteOrder::ExpireKept() {
  std::lock_guard hold(lock_);
  const size_t before = written_.size();
  Expire(os::CurrentClock().MonotonicMilliseconds());
  return before - written_.size();
}

uint32_t WriteOrder::NextClock() {
  const uint32_t now = MicrosecondsNow();
  // Before any stamp there is nothing to pass: the time is taken whichever half of the range it
  // falls in. (Weighed against a start of 0, a time in the upper half looked earlier, and the
  // stamps were a count from 1 for half of every 71 minutes, behind every other node's.)
  clock_ = !clock_started_ || ClockAfter(now, clock_) ? now : clock_ + 1;
  clock_started_ = true;
  if (clock_ == 0) clock_ = 1;  // 0 stands for no stamp
  return clock_;
}

void WriteOrder::Observe(uint32_t clock) {
  if (clock == 0) return;  // no stamp
  if (!clock_started_ || ClockAfter(clock, clock_)) clock_ = clock;
  clock_started_ = true;
}

WriteOrder::WriteOrder(uint64_t keep_milliseconds) : keep_ms_(keep_milliseconds) {
  // A bucket as wide as its class's longest entry; the last class's reach every block count.
  for (int c = 0; c < kLengthClasses; ++c) {
    by_first_.emplace_back(c + 1 < kLengthClasses ? ClassLongest(c) : uint64_t{1} << 32);
  }
}

std::vector<uint64_t> WriteOrder::Overlapping(uint64_t first, uint32_t blocks) const {
  std::vector<uint64_t> found;
  std::vector<FirstBlockIndex::Item> near;
  for (int c = 0; c < kLengthClasses; ++c) {
    const FirstBlockIndex& by_first = by_first_[c];
    if (by_first.empty()) continue;
    const uint64_t reach = c + 1 < kLengthClasses ? ClassLongest(c) : UINT32_MAX;
    const uint64_t from = first >= reach ? first - reach + 1 : 0;
    near.clear();
    by_first.Collect(from, first + blocks, &near);
    for (const auto& [entry_first, number] : near) {
      const Entry& entry = entries_[number - first_number_];
      if (Overlap(first, blocks, entry.first, entry.blocks)) found.push_back(number);
    }
  }
  return found;
}

bool WriteOrder::Insert(const void* id, const Stamp& stamp, std::span<const Range> ranges,
                        bool relayed, bool only_unawaited, std::vector<Range>* pieces,
                        const std::vector<std::vector<uint64_t>>* found) {
  if (found == nullptr) Expire(os::CurrentClock().MonotonicMilliseconds());
  // Every range is weighed before any is entered; the write's own ranges, of its own stamp,
  // neither cut nor wait for each other.
  std::vector<Entry> entered;
  std::vector<std::vector<Range>> lefts;
  for (size_t r = 0; r < ranges.size(); ++r) {
    const Range& range = ranges[r];
    std::vector<Range> left = {range};
    const std::vector<uint64_t> overlapping =
        found != nullptr ? (*found)[r] : Overlapping(range.first, range.blocks);
    for (uint64_t number : overlapping) {
      const Entry& other = entries_[number - first_number_];
      if (Later(other.stamp, stamp)) CutOut(&left, other.first, other.blocks);
    }
    Entry entry;
    entry.first = range.first;
    entry.blocks = range.blocks;
    entry.stamp = stamp;
    entry.relayed = relayed;
    for (uint64_t number : overlapping) {
      const Entry& other = entries_[number - first_number_];
      if (!other.writing || other.stamp == stamp || Later(other.stamp, stamp)) continue;
      const bool under_a_piece = std::any_of(left.begin(), left.end(), [&other](const Range& piece) {
        return Overlap(piece.first, piece.blocks, other.first, other.blocks);
      });
      if (under_a_piece) entry.awaited.push_back(number);
    }
    if (only_unawaited && !entry.awaited.empty()) return false;
    entered.push_back(std::move(entry));
    lefts.push_back(std::move(left));
  }
  const uint64_t first_number = first_number_ + entries_.size();
  for (size_t i = 0; i < entered.size(); ++i) {
    Entry& entry = entered[i];
    const uint64_t number = first_number_ + entries_.size();
    entry.length_class = LengthClassOf(entry.blocks, kLengthClasses);
    by_first_[entry.length_class].Add(entry.first, number);
    entries_.push_back(std::move(entry));
    pieces->insert(pieces->end(), lefts[i].begin(), lefts[i].end());
  }
  writing_[id] = Run{first_number, ranges.size()};
  return true;
}

WriteOrder::Stamp WriteOrder::EnterLocal(const void* id, uint64_t origin, uint64_t first,
                                         uint32_t blocks) {
  const Range range{first, blocks};
  return EnterLocal(id, origin, std::span<const Range>(&range, 1));
}

WriteOrder::Stamp WriteOrder::EnterLocal(const void* id, uint64_t origin,
                                         std::span<const Range> ranges) {
  std::lock_guard hold(lock_);
  Expire(os::CurrentClock().MonotonicMilliseconds());
  Stamp stamp{NextClock(), origin};
  // What each range overlaps, searched once: the stamp's rounds and the entry read it alike.
  std::vector<std::vector<uint64_t>> found;
  found.reserve(ranges.size());
  for (const Range& range : ranges) found.push_back(Overlapping(range.first, range.blocks));
  // The fresh stamp passes every stamp seen; one that a partner's clock set more than half the
  // range ahead was not taken as seen, so the stamp passes what it overlaps here explicitly
  // (a few rounds at most: stamps spread over the whole range can have no latest).
  for (int round = 0, passed = 0; passed == 0 && round < 4; ++round) {
    passed = 1;
    for (const std::vector<uint64_t>& overlapping : found) {
      for (uint64_t number : overlapping) {
        const Stamp& other = entries_[number - first_number_].stamp;
        if (!Later(other, stamp)) continue;
        stamp.clock = clock_ = other.clock + 1 == 0 ? 1 : other.clock + 1;
        passed = 0;
      }
    }
  }
  std::vector<Range> pieces;
  Insert(id, stamp, ranges, false, false, &pieces, &found);
  return stamp;
}

std::vector<WriteOrder::Range> WriteOrder::Enter(const void* id, const Stamp& stamp,
                                                 uint64_t first, uint32_t blocks, bool relayed) {
  const Range range{first, blocks};
  return Enter(id, stamp, std::span<const Range>(&range, 1), relayed);
}

std::vector<WriteOrder::Range> WriteOrder::Enter(const void* id, const Stamp& stamp,
                                                 std::span<const Range> ranges, bool relayed) {
  std::lock_guard hold(lock_);
  Observe(stamp.clock);
  std::vector<Range> pieces;
  Insert(id, stamp, ranges, relayed, false, &pieces);
  return pieces;
}

bool WriteOrder::TryEnter(const void* id, const Stamp& stamp, uint64_t first, uint32_t blocks,
                          bool relayed, std::vector<Range>* pieces) {
  const Range range{first, blocks};
  std::lock_guard hold(lock_);
  Observe(stamp.clock);
  pieces->clear();
  return Insert(id, stamp, std::span<const Range>(&range, 1), relayed, true, pieces);
}

void WriteOrder::AwaitEarlier(const void* id) {
  std::unique_lock hold(lock_);
  const auto found = writing_.find(id);
  if (found == writing_.end()) return;
  const Run run = found->second;
  finished_.wait(hold, [this, run] {
    for (uint64_t number = run.first_number; number < run.first_number + run.count; ++number) {
      const Entry& entry = *Find(number);
      const bool waits = std::any_of(entry.awaited.begin(), entry.awaited.end(), [this](uint64_t earlier) {
        const Entry* other = Find(earlier);
        return other != nullptr && other->writing;
      });
      if (waits) return false;
    }
    return true;
  });
}

void WriteOrder::Finish(const void* id) {
  {
    std::lock_guard hold(lock_);
    const auto found = writing_.find(id);
    if (found == writing_.end()) return;
    const Run run = found->second;
    const uint64_t now_ms = os::CurrentClock().MonotonicMilliseconds();
    for (uint64_t number = run.first_number; number < run.first_number + run.count; ++number) {
      Entry& entry = *Find(number);
      entry.writing = false;
      entry.awaited.clear();
      written_.emplace_back(now_ms, number);
    }
    writing_.erase(found);
  }
  finished_.notify_all();
}

void WriteOrder::Expire(uint64_t now_ms) {
  while (!written_.empty() &&
         (now_ms - written_.front().first > keep_ms_ || written_.size() > kMaxKept)) {
    const uint64_t number = written_.front().second;
    written_.pop_front();
    Entry* entry = Find(number);
    if (entry == nullptr) continue;
    by_first_[entry->length_class].Remove(entry->first, number);
    entry->gone = true;
    entry->awaited = {};
  }
  while (!entries_.empty() && entries_.front().gone) {
    entries_.pop_front();
    ++first_number_;
  }
}

WriteOrder::Entry* WriteOrder::Find(uint64_t number) {
  if (number < first_number_ || number - first_number_ >= entries_.size()) return nullptr;
  Entry& entry = entries_[number - first_number_];
  return entry.gone ? nullptr : &entry;
}

bool WriteOrder::ArrivesInTime(uint32_t clock, uint64_t send_ms) const {
  const int32_t age_us = static_cast<int32_t>(MicrosecondsNow() - clock);
  const uint64_t age_ms = age_us > 0 ? static_cast<uint64_t>(age_us) / 1000 : 0;
  std::lock_guard hold(lock_);
  return age_ms + send_ms <= keep_ms_;
}

std::vector<WriteOrder::Entered> WriteOrder::EnteredOf(uint64_t origin) {
  std::vector<Entered> found;
  std::lock_guard hold(lock_);
  // Entries go at the next write's entry; a device that wrote nothing since still holds them.
  Expire(os::CurrentClock().MonotonicMilliseconds());
  for (const Entry& entry : entries_) {
    if (!entry.gone && !entry.relayed && entry.stamp.origin == origin) {
      found.push_back({entry.stamp, {entry.first, entry.blocks}});
    }
  }
  return found;
}

size_t WriteOrder::in_flight() const {
  std::lock_guard hold(lock_);
  return writing_.size();
}

size_t WriteOrder::kept() const {
  std::lock_guard hold(lock_);
  return written_.size();
}

}  // namespace duplane
