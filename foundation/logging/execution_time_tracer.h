#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Measures how long a named scope (a worker, a refresh pass, a command handler) has been running,
// on the operating-system layer's current clock. A local object of one thread; it reports
// nothing by itself.
class ExecutionTimeTracer {
 public:
  explicit ExecutionTimeTracer(std::string_view sectionName);
  ExecutionTimeTracer(const ExecutionTimeTracer&) = delete;
  ExecutionTimeTracer& operator=(const ExecutionTimeTracer&) = delete;

  const std::string& SectionName() const { return sectionName_; }

  // Milliseconds since construction.
  uint64_t ElapsedMilliseconds() const;

 private:
  std::string sectionName_;
  uint64_t startMilliseconds_;
};
