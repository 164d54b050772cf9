#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control_client/logs/local_log_names.h"
#include "foundation/memory/shared_ptr.h"

class HostID;
namespace xml {
class XmlElement;
}

// Which entry of a server's log list the log page had selected; -1 for none. A plain value of
// its LVLogsInfo.
class LVLogsViewContext {
 public:
  virtual ~LVLogsViewContext() = default;
  int32_t GetSelection() const { return selection_; }
  void SetSelection(int32_t selection) { selection_ = selection; }

 private:
  int32_t selection_ = -1;
};

// One log file of a server: its place in the server's log set (0 is the current file), its
// name on the server, the path of the downloaded copy, and the sizes the server reported.
// Shared through SharedPtr between the list, the log page and a download receiver; the
// receiver changes only the not-enough-space flag and the local path. Not locked.
class LVLog {
 public:
  LVLog() = default;
  virtual ~LVLog() = default;

  // Takes the child elements `index`, `LogFilename`, `LogSize`, `LogFiletime` and `Length`
  // that are present and meaningful; an absent, empty, 0 (or -1 for the index) value leaves its
  // field as it was.
  virtual void Load(const xml::XmlElement& element);
  // True when the entry has a place in the log set (index not -1) and the size and the file
  // time are known.
  virtual bool IsValid() const { return index != -1 && size != 0 && fileTime != 0; }
  // True when `path`, or the local path when `path` is empty, names an existing file (not a
  // folder).
  virtual bool Exists(const std::string& path) const;
  // The size of the local copy; 0 when it is missing or cannot be read.
  uint64_t GetLocalFileSize() const;

  int32_t index = 0;
  std::string fileName;
  std::string localPath;
  uint64_t size = 0;
  int64_t fileTime = 0;
  uint64_t length = 0;
  bool notEnoughSpace = false;
};

// The log list of one server (its storage service's logs, or an appliance's), filled from a
// list reply or from the copies already downloaded into the logs folder. Owned by the server's
// model object; used on the user-interface thread.
class LVLogsInfo {
 public:
  // `logsFolder` ends with '/'.
  LVLogsInfo(std::string logsFolder, logs::LogKind kind)
      : logsFolder_(std::move(logsFolder)), kind_(kind) {}
  virtual ~LVLogsInfo() = default;

  // Appends a valid entry for each `log` child of the reply's `response` element; a text that
  // does not parse or has no `response` changes nothing. Not cleared first.
  virtual void Load(const std::string& replyXml);
  virtual void Clear() { entries_.clear(); }
  // Rebuilds the list from the server's downloaded copies; no copy leaves the list as it was,
  // and so does a server whose name gives no safe file name.
  virtual void LoadFromFolder(const HostID& host);

  const std::vector<SharedPtr<LVLog>>& Entries() const { return entries_; }
  logs::LogKind Kind() const { return kind_; }
  LVLogsViewContext& ViewContext() { return viewContext_; }

 private:
  std::string logsFolder_;
  logs::LogKind kind_;
  std::vector<SharedPtr<LVLog>> entries_;
  LVLogsViewContext viewContext_;
};
