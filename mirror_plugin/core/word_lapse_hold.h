// The client writes whose GOOD waits for a partner's word to lapse. A partner in step that this
// node counts out without its answer that it stops (a decision about a write it missed, a
// partner's notice, a removal it did not answer) serves its clients on the word it last had
// from this node, until that word lapses by its own clock (CHAPartnerNode::WordLapsesAt): a
// read through it meanwhile answers the data from before the writes it misses. So from the
// count-out's start (BeginCountOut, before the partner's status changes) until the word has
// lapsed, every client write (and UNMAP) this node would answer GOOD is held here and answered
// then, on the hold's own thread; the threads that finish writes (connection readers, the
// storage's flush workers, the SCSI completion thread, the pool thread of an UNMAP) only hand
// it over. Once a word has lapsed nothing is held, and the writes' path pays one atomic load
// (Holding).
//
// Thread safety: every method may be called from any thread. Stop answers what is held as not
// lapsed and ends the thread; the device stops it once no write can finish any more, so that
// nothing is answered GOOD past a running word.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {

class WordLapseHold {
 public:
  // An answer held: called once, with `lapsed` true when the word has lapsed, false when the
  // hold stopped first (the device closing: the write is then not acknowledged).
  using Answer = std::function<void(bool lapsed)>;

  WordLapseHold() = default;
  ~WordLapseHold();
  WordLapseHold(const WordLapseHold&) = delete;
  WordLapseHold& operator=(const WordLapseHold&) = delete;

  // A partner is being counted out: answers wait from now until its EndCountOut.
  void BeginCountOut();
  // The partner counted out at BeginCountOut is out, serving at most until `lapses_at_ms`
  // (monotonic milliseconds of the current clock; 0 or a time past when it serves no more).
  void EndCountOut(uint64_t lapses_at_ms);

  // Whether a partner's word may still run: only then need a write ask Hold. One atomic load.
  bool Holding() const { return held_until_ms_.load() != 0; }
  // Takes `answer` when a partner's word still runs, to call it once it has lapsed: true. False
  // when none runs any more, or after Stop (the caller answers at once).
  bool Hold(Answer answer);
  // How many answers are held now.
  size_t HeldCount();

  // Answers every held write as not lapsed and ends the thread. From then on nothing is held:
  // Holding is false and Hold takes nothing, so a caller would answer GOOD at once; the device
  // stops the hold only once no write can finish any more.
  void Stop();

 private:
  static constexpr uint64_t kUntilCountedOut = UINT64_MAX;

  uint32_t Run();
  // Whether a word still runs at `now`, under lock_; clears held_until_ms_ when none does.
  bool RunsAt(uint64_t now);

  std::mutex lock_;
  uint32_t counting_out_ = 0;    // BeginCountOut without its EndCountOut yet
  uint64_t lapses_at_ms_ = 0;    // the latest word's lapse
  std::vector<Answer> held_;     // guarded by lock_
  bool started_ = false;         // the thread was started; guarded by lock_
  bool stopped_ = false;         // guarded by lock_
  // 0 when no word runs; kUntilCountedOut while a count-out is under way; else lapses_at_ms_.
  std::atomic<uint64_t> held_until_ms_{0};
  os::Event wake_{os::EventReset::kAuto, false};
  os::Thread thread_;
};

}  // namespace duplane
