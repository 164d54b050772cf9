#pragma once

// The answers to wrong credentials slow down per source: the k-th failure in a row from one
// address is answered after the first delay times 2^(k-1), at most the limit, so guessing
// passwords from one place gets slower the longer it goes on; a request from that address that
// authenticates starts the count afresh. The answers to one source's failures go out one after
// another, each its delay after the one before, so a client that sends its guesses on many
// connections at once is slowed as much as one that sends them in turn. At most kSources
// addresses are counted (the one whose last failure is oldest gives way). Safe for concurrent use
// from any thread.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace cimserver {

class Failed_Logins {
 public:
  static constexpr std::size_t kSources = 4096;

  Failed_Logins(std::chrono::milliseconds first_delay, std::chrono::milliseconds limit)
      : first_delay_(first_delay), limit_(limit) {}

  // Counts a failure from `source`; the delay its answer waits. `answer_at`, when given, gets
  // the time its answer may go: that delay after the answer to the source's previous failure,
  // or after now when that answer is out.
  std::chrono::milliseconds failed(const std::string& source,
                                   std::chrono::steady_clock::time_point* answer_at = nullptr);
  // `source` authenticated: its count ends.
  void succeeded(const std::string& source);

 private:
  struct Record {
    unsigned failures = 0;
    std::chrono::steady_clock::time_point last;
    std::chrono::steady_clock::time_point last_answer;  // when the latest failure's answer goes
  };
  const std::chrono::milliseconds first_delay_, limit_;
  std::mutex mutex_;
  std::map<std::string, Record> sources_;  // guarded by mutex_
};

}  // namespace cimserver
