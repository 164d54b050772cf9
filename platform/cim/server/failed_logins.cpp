/*
 * Counts wrong logins per source address in one map under one mutex. failed sets how long and
 * until when an answer waits, and succeeded drops the record.
 */
#include "platform/cim/server/failed_logins.h"

#include <algorithm>

namespace cimserver {

std::chrono::milliseconds Failed_Logins::failed(const std::string& source,
                                                std::chrono::steady_clock::time_point* answer_at) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = sources_.find(source);
  if (found == sources_.end()) {
    if (sources_.size() >= kSources) {
      sources_.erase(std::min_element(sources_.begin(), sources_.end(), [](const auto& a, const auto& b) {
        return a.second.last < b.second.last;
      }));
    }
    found = sources_.emplace(source, Record{}).first;
  }
  Record& record = found->second;
  record.last = std::chrono::steady_clock::now();
  // Doubling stops at the limit, so the count need not grow past what reaches it.
  std::chrono::milliseconds delay = first_delay_;
  // With a first delay of 250 ms and a limit of 8000, a third failure finds failures at 2 and
  // gives 250, 500, 1000.
  for (unsigned k = 0; k < record.failures && delay.count() > 0 && delay < limit_; ++k) delay *= 2;
  ++record.failures;
  delay = std::min(delay, limit_);
  // Starting from the later of now and the previous answer queues failures that arrive together.
  record.last_answer = std::max(record.last, record.last_answer) + delay;
  if (answer_at) *answer_at = record.last_answer;
  return delay;
}

void Failed_Logins::succeeded(const std::string& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_.erase(source);
}

}  // namespace cimserver
