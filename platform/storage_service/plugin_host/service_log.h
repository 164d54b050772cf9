// The service's log: the logger object (ssc::LoggerObject) handed to every device plug-in, and
// the host's own statements. Lines go to a file (appended) or, without one, to standard error.
//
// Secrets the service knows (CHAP secrets) are registered as cut strings: every line, the
// plug-ins' and the host's, has them removed before it is written. The cut list only grows, so
// the arrays plug-ins read stay valid for the life of the log. Every member is safe from any
// thread; the log must outlive every module it was handed to.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/storage_service/plugin_api/logger.h"

namespace storage_service {

// The category of the host's own statements.
inline constexpr int kLogCategoryService = 30;

class ServiceLog final : public ssc::LoggerObject {
 public:
  // `level` and `categories` become Level and CategoryMask.
  ServiceLog(int level, uint32_t categories);
  ~ServiceLog();

  // From now on lines are appended to `path` (created when missing).
  os::ErrorCode OpenFile(const std::string& path);

  // Adds a text that no line may show. Empty texts are ignored.
  void AddSecret(const std::string& secret);

  // The host's statements (severities of log_writer.h), category kLogCategoryService.
  void Write(int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // LoggerObject.
  int WriteLine(const char* line) override;
  const char* GetCategoryText(int category) override;
  void Flush() override;
  const char* const* GetCutStrings() override;
  uint32_t GetCutStringCount() override;

 private:
  std::mutex write_lock_;
  os::File file_;  // guarded by write_lock_

  std::mutex secrets_lock_;
  std::deque<std::string> secrets_;                          // guarded by secrets_lock_
  std::vector<std::unique_ptr<const char*[]>> cut_arrays_;   // guarded by secrets_lock_; kept
  // The latest array and its count. The array is stored before the count, and readers take the
  // count first, so a count never exceeds the array a reader then sees.
  std::atomic<const char* const*> cut_strings_{nullptr};
  std::atomic<uint32_t> cut_count_{0};
};

}  // namespace storage_service
