// RefusalLogLimit: the log lines of one kind of refusal or failure, bounded however often a
// session or a caller brings it about. The first line of an interval
// (CurrentRefusalLimits().log_interval_ms, on the current clock) is written at once; those after
// it within the interval are only counted, and the next line written, once the interval is over,
// says how many were left out (an interval of 0 writes every line). A kind whose lines tell an
// outcome (a partner's answer to a command) writes a line at once whenever the outcome differs
// from its last line's, and starts again once the outcome is over (the command went through).
// Usually a function-local static per kind, or one per partner and command; any thread may call
// it. The lines' texts are the caller's and carry no secret.
#pragma once

#include <cstdint>
#include <mutex>

namespace duplane {

class RefusalLogLimit {
 public:
  // Whether this refusal's line is written now; when it is, `*left_out` is the count of
  // refusals of this kind that were not written since the last line.
  bool Take(uint64_t* left_out) { return Take(0, left_out); }
  // The same for a line that tells `outcome`: one that differs from the last line's is written
  // at once.
  bool Take(uint64_t outcome, uint64_t* left_out);
  // The outcome is over: the next line is written at once. Returns the count of lines left out
  // since the last one written.
  uint64_t End();

 private:
  std::mutex lock_;
  bool written_ = false;  // guarded by lock_, as all below
  uint64_t outcome_ = 0;
  uint64_t last_line_ms_ = 0;
  uint64_t left_out_ = 0;
};

// Writes the refusal line `format` (a LogAlways line) through `limit`, with the count of the
// refusals of its kind left out of the log since its last line appended.
void LogRefusal(RefusalLogLimit& limit, const char* format, ...) __attribute__((format(printf, 2, 3)));

// What a line of a failure says of those left out before it: "(N <kFailuresLeftOut>)".
inline constexpr char kFailuresLeftOut[] =
    "more failures of its kind since its last line were left out of the log";

// Writes the line `format` (a LogAlways line) that tells `outcome` through `limit`; a count of
// lines left out since its last is appended as "(N <left_out_note>)".
void LogBounded(RefusalLogLimit& limit, uint64_t outcome, const char* left_out_note, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Writes the failure line `format` (a LogAlways line) that tells `outcome` (an error code, a
// status) through `limit`, with the count of the failures of its kind left out of the log since
// its last line appended.
void LogFailure(RefusalLogLimit& limit, uint64_t outcome, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace duplane
