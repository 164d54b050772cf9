/*
 * Carries log lines from plug-ins and the host to one output: a file once OpenFile has succeeded,
 * standard error until then. Write formats a host statement through WriteLogV with this object as
 * the logger, and WriteLine removes the registered secrets before it takes the write lock.
 * AddSecret publishes each longer cut list through two atomics, so readers of the list take no
 * lock.
 */
#include "platform/storage_service/plugin_host/service_log.h"

#include <unistd.h>

#include <cstring>

#include "platform/storage_service/plugin_api/log_writer.h"

namespace storage_service {

ServiceLog::ServiceLog(int level, uint32_t categories) {
  Level = level;
  CategoryMask = categories;
}

ServiceLog::~ServiceLog() = default;

// The file is opened before the lock is taken, so a failed open leaves the current output in
// place.
os::ErrorCode ServiceLog::OpenFile(const std::string& path) {
  os::File file;
  const os::ErrorCode error = file.Open(path, os::kAccessReadWrite, os::kShareRead,
                                        os::FileDisposition::kOpenAlways);
  if (error != os::kErrorSuccess) return error;
  uint64_t size = 0;
  file.Size(&size);
  file.Seek(size);
  std::lock_guard<std::mutex> hold(write_lock_);
  file_ = std::move(file);
  return os::kErrorSuccess;
}

void ServiceLog::AddSecret(const std::string& secret) {
  if (secret.empty()) return;
  std::lock_guard<std::mutex> hold(secrets_lock_);
  for (const std::string& known : secrets_) {
    if (known == secret) return;
  }
  // A short string may keep its characters inside the string object, so a moved element would
  // leave dangling pointers in arrays already published.
  secrets_.push_back(secret);  // a deque never moves its elements
  auto array = std::make_unique<const char*[]>(secrets_.size());
  for (size_t i = 0; i < secrets_.size(); ++i) array[i] = secrets_[i].c_str();
  cut_strings_.store(array.get(), std::memory_order_release);
  cut_count_.store(uint32_t(secrets_.size()), std::memory_order_release);
  cut_arrays_.push_back(std::move(array));
}

void ServiceLog::Write(int severity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ssc::WriteLogV(this, severity, kLogCategoryService, "service", format, arguments);
  va_end(arguments);
}

int ServiceLog::WriteLine(const char* line) {
  if (line == nullptr) return 0;
  // Plug-ins cut the secrets themselves; the service cuts them again so that none slips out.
  std::string text(line);
  // It has its own statement because the evaluation order of function arguments is unspecified. If
  // a secret arrives in between, a count of 2 with an array of 3 pointers still stays within
  // bounds.
  const uint32_t count = GetCutStringCount();  // the count first: it never exceeds a later array
  ssc::CutStrings(text, GetCutStrings(), count);
  std::lock_guard<std::mutex> hold(write_lock_);
  if (file_.IsOpen()) {
    file_.Write(text.data(), text.size());
  } else {
    (void)!::write(STDERR_FILENO, text.data(), text.size());
  }
  return int(text.size());
}

const char* ServiceLog::GetCategoryText(int category) {
  switch (category) {
    case ssc::kLogCategoryAssert: return "ASSERT ";
    case ssc::kLogCategoryTrace: return "TRACE ";
    case ssc::kLogCategoryPersistentReservation: return "PR ";
    case ssc::kLogCategoryScsiFilter: return "FILTER ";
    case ssc::kLogCategoryPlugin: return "PLUGIN ";
    case ssc::kLogCategoryStorage: return "STORAGE ";
    case kLogCategoryService: return "SERVICE ";
    // An unknown category yields an empty string, not null.
    default: return "";
  }
}

void ServiceLog::Flush() {
  std::lock_guard<std::mutex> hold(write_lock_);
  if (file_.IsOpen()) file_.Flush();
}

const char* const* ServiceLog::GetCutStrings() {
  return cut_strings_.load(std::memory_order_acquire);
}

uint32_t ServiceLog::GetCutStringCount() { return cut_count_.load(std::memory_order_acquire); }

}  // namespace storage_service
