// RefusalLogLimit: the log lines of one kind of refusal, bounded however often a session sends
// what is refused. The first refusal of an interval (CurrentRefusalLimits().log_interval_ms,
// on the current clock) is written at once; those after it within the interval are only
// counted, and the next line written, once the interval is over, says how many were left out
// (an interval of 0 writes every line).
// Usually a function-local static per kind; any thread may call it. The lines' texts are the
// caller's and carry no secret.
#pragma once

#include <cstdint>
#include <mutex>

namespace duplane {

class RefusalLogLimit {
 public:
  // Whether this refusal's line is written now; when it is, `*left_out` is the count of
  // refusals of this kind that were not written since the last line.
  bool Take(uint64_t* left_out);

 private:
  std::mutex lock_;
  bool written_ = false;
  uint64_t last_line_ms_ = 0;
  uint64_t left_out_ = 0;
};

// Writes the refusal line `format` (a LogAlways line) through `limit`, with the count of the
// refusals of its kind left out of the log since its last line appended.
void LogRefusal(RefusalLogLimit& limit, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace duplane
