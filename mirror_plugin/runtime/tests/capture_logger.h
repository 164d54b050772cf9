// A service logger object for tests: keeps every line it is given, names category N "[N] ", and
// cuts the texts a test lists. Install one with ScopedServiceLogger; lines are read from the
// test's thread after the statements ran.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/log_line.h"
#include "platform/storage_service/plugin_api/logger.h"

namespace duplane::testing {

class CaptureLogger final : public ssc::LoggerObject {
 public:
  explicit CaptureLogger(int32_t level = 3, uint32_t mask = 0xFFFFFFFFu) {
    Level = level;
    CategoryMask = mask;
  }

  int WriteLine(const char* line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
    return static_cast<int>(lines_.size());
  }
  const char* GetCategoryText(int category) override {
    std::lock_guard lock(mutex_);
    category_texts_.push_back("[" + std::to_string(category) + "] ");
    return category_texts_.back().c_str();
  }
  void Flush() override {}
  const char* const* GetCutStrings() override { return cut_pointers_.data(); }
  uint32_t GetCutStringCount() override { return static_cast<uint32_t>(cut_pointers_.size()); }

  void SetCutStrings(std::vector<std::string> texts) {
    cut_texts_ = std::move(texts);
    cut_pointers_.clear();
    for (const std::string& text : cut_texts_) cut_pointers_.push_back(text.c_str());
  }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines with their prefix "M/D h:mm:ss.mmm <thread> " taken off (up to the category text).
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : lines()) {
      const size_t at = line.find('[');
      messages.push_back(at == std::string::npos ? line : line.substr(at));
    }
    return messages;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  // Callers keep the returned text while other threads log, so its storage never moves.
  std::deque<std::string> category_texts_;
  std::vector<std::string> cut_texts_;
  std::vector<const char*> cut_pointers_;
};

// Makes `logger` the service logger for the scope (the previous one comes back afterwards).
class ScopedServiceLogger {
 public:
  explicit ScopedServiceLogger(ssc::LoggerObject* logger) : previous_(ServiceLogger()) {
    SetServiceLogger(logger);
  }
  ~ScopedServiceLogger() { SetServiceLogger(previous_); }
  ScopedServiceLogger(const ScopedServiceLogger&) = delete;
  ScopedServiceLogger& operator=(const ScopedServiceLogger&) = delete;

 private:
  ssc::LoggerObject* previous_;
};

// A capture logger a fixture owns, installed by a row from Install() until the fixture goes,
// after its TearDown stopped the threads that may be writing a line then. A row's own logger
// went at the end of its body while those threads ran on, and a line begun before went into it.
class FixtureLogger {
 public:
  CaptureLogger& Install() {
    installed_.emplace(&logger_);
    return logger_;
  }
  CaptureLogger& logger() { return logger_; }

 private:
  CaptureLogger logger_;
  std::optional<ScopedServiceLogger> installed_;
};

}  // namespace duplane::testing
