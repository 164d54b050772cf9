/*
 * Fills log entries from two sources: a server's list reply and the copies on disk. Load appends
 * what the reply describes and keeps only valid entries, while LoadFromFolder replaces the list.
 * Entries made from the folder carry no file time, so IsValid is false for them and must not be
 * used to filter them.
 */
#include "control_client/logs/logs_info.h"

#include <cstdlib>

#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/xml_error.h"

namespace {

// The child's text as a decimal number; nullopt when it is missing or empty.
std::optional<int64_t> ChildNumber(const xml::XmlElement& element, const char* name) {
  std::string text;
  if (!element.GetChildText(name, text) || text.empty()) return std::nullopt;
  // Text that does not begin with a number gives 0, which the size, time and length fields then
  // treat as absent.
  return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

void LVLog::Load(const xml::XmlElement& element) {
  try {
    // Here 0 is a real value, the current file, so only -1 is skipped; the other numbers skip 0
    // instead.
    if (const auto value = ChildNumber(element, "index"); value && *value != -1) {
      index = static_cast<int32_t>(*value);
    }
    if (std::string name; element.GetChildText("LogFilename", name) && !name.empty()) {
      fileName = std::move(name);
    }
    if (const auto value = ChildNumber(element, "LogSize"); value && *value != 0) {
      size = static_cast<uint64_t>(*value);
    }
    if (const auto value = ChildNumber(element, "LogFiletime"); value && *value != 0) {
      fileTime = *value;
    }
    if (const auto value = ChildNumber(element, "Length"); value && *value != 0) {
      length = static_cast<uint64_t>(*value);
    }
  } catch (const xml::XmlError&) {
    // An element that cannot be read leaves the fields read so far.
  }
}

bool LVLog::Exists(const std::string& path) const {
  const std::string& checked = path.empty() ? localPath : path;
  os::FileInfo info;
  return !checked.empty() && os::QueryFileInfo(checked, &info) == os::kErrorSuccess &&
         !info.directory;
}

uint64_t LVLog::GetLocalFileSize() const {
  os::FileInfo info;
  if (localPath.empty() || os::QueryFileInfo(localPath, &info) != os::kErrorSuccess) return 0;
  return info.directory ? 0 : info.size;
}

void LVLogsInfo::Load(const std::string& replyXml) {
  xml::XmlDocument document;
  try {
    document.Create();
    if (!document.LoadXml(replyXml)) return;
    const xml::XmlElement root = document.GetRoot();
    // The reply may be the `response` element itself or a root that wraps it.
    const xml::XmlElement response =
        root.IsValid() && root.GetName() == "response" ? root : root.GetChild("response");
    if (!response.IsValid()) return;
    const xml::XmlNodeList children = response.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
      const xml::XmlElement child = children.GetItem(i);
      if (!child.IsValid() || child.GetName() != "log") continue;
      SharedPtr<LVLog> entry(new LVLog);
      entry->Load(child);
      // Load on the entry swallows XML errors, so one unreadable `log` child is judged by the
      // fields it did get and the loop goes on.
      if (entry->IsValid()) entries_.push_back(entry);
    }
  } catch (const xml::XmlError&) {
    // A document without the expected shape adds nothing more.
  }
}

void LVLogsInfo::LoadFromFolder(const HostID& host) {
  const auto prefix = logs::LocalLogPrefix(host, kind_);
  if (!prefix) return;
  std::vector<os::DirectoryEntry> found;
  os::ListFolder(logsFolder_, *prefix + "*.*", &found);
  if (found.empty()) return;
  // Cleared only once the listing has brought something, so an empty result keeps the entries
  // already held.
  Clear();
  int32_t counter = 1;
  for (const os::DirectoryEntry& file : found) {
    if (file.info.directory) continue;
    SharedPtr<LVLog> entry(new LVLog);
    // The current file is the one whose name ends with its first ".log".
    const std::size_t log = file.name.find(".log");
    // After a prefix of 12 characters, "service.log" has ".log" at 19 and 19 + 4 equals the name's
    // size of 23, so it gets 0; "service.log.1" is 25 long and takes the next number. The others
    // are numbered from 1 in listing order, and the current file uses up no number.
    entry->index = log != std::string::npos && log + 4 == file.name.size() ? 0 : counter++;
    // Without the prefix this is the name part that LocalLogPath puts after the same prefix, so a
    // later download of the entry finds this copy again.
    entry->fileName = file.name.size() > prefix->size() ? file.name.substr(prefix->size()) : file.name;
    entry->localPath = logsFolder_ + file.name;
    entry->size = file.info.size;
    entries_.push_back(entry);
  }
}
