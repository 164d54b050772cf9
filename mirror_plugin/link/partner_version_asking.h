// PartnerVersionAsking: when a partner node whose partner's version is unknown asks the partner
// for it again, and when the refusals of commands for that version reach the log. Every
// command the version gates would ask at once, so a caller that sends while the partner
// cannot answer (a console asking for the device's description, a wait in a loop) would ask,
// fail and log as fast as it calls. A request that brings no version puts the next off by
// CurrentLinkPacing().version_retry_ms, twice as long after each further one up to
// version_retry_max_ms; one that brings a version, or a link that comes up, ends the pause. A refusal writes its line when the version or the outcome of the requests changed since
// the last line, the others counted into the next. Owned by its partner node; safe from any
// thread; time from os::MonotonicMilliseconds (the injectable clock).
#pragma once

#include <cstdint>
#include <mutex>

namespace duplane {

class PartnerVersionAsking {
 public:
  // Whether a command may ask the partner for its version now.
  bool MayAsk();
  // A request went: `answered` when it brought a version.
  void Asked(bool answered);
  // A link came up: the next command asks at once (a further failure still doubles the pause).
  void AskAtOnce();
  // A command was refused for the partner's version `version`: true when its line is due, with
  // `*left_out` the refusals counted since the last line.
  bool NoteRefusal(uint32_t version, uint64_t* left_out);

 private:
  std::mutex lock_;
  uint64_t next_ask_ms_ = 0;         // guarded by lock_, as all below
  uint32_t pause_ms_ = 0;            // 0 while the last request brought a version
  bool line_due_ = true;             // the outcome changed since the last refusal's line
  uint32_t refused_version_ = 0;     // the version of the last refusal's line
  uint64_t left_out_ = 0;
};

}  // namespace duplane
