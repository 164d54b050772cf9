#include "platform/iscsi/initiator_service/state_file.h"

#include "platform/os/file.h"
#include "platform/os/file_system.h"

namespace initiator::service {
namespace {

std::string Escape(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\t': escaped += "\\t"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string Unescape(std::string_view value) {
  std::string plain;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      plain += value[i];
      continue;
    }
    const char next = value[++i];
    plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return plain;
}

}  // namespace

std::string FormatRecords(const std::vector<StateRecord>& records) {
  std::string text;
  for (const StateRecord& record : records) {
    bool first = true;
    for (const auto& [key, value] : record) {
      if (!first) text += '\t';
      first = false;
      text += key + "=" + Escape(value);
    }
    text += '\n';
  }
  return text;
}

std::vector<StateRecord> ParseRecords(std::string_view text) {
  std::vector<StateRecord> records;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    StateRecord record;
    while (!line.empty()) {
      const size_t tab = line.find('\t');
      const std::string_view field = line.substr(0, tab);
      line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
      const size_t equals = field.find('=');
      if (equals != std::string_view::npos) {
        record[std::string(field.substr(0, equals))] = Unescape(field.substr(equals + 1));
      }
    }
    if (!record.empty()) records.push_back(std::move(record));
  }
  return records;
}

os::ErrorCode ReadStateFile(const std::string& path, std::vector<StateRecord>* records) {
  records->clear();
  os::File file;
  const os::ErrorCode opened = file.Open(path, os::kAccessRead, os::kShareRead, os::FileDisposition::kOpenExisting);
  if (opened == os::kErrorFileNotFound) return os::kErrorSuccess;
  if (opened != os::kErrorSuccess) return opened;
  uint64_t size = 0;
  if (const os::ErrorCode sized = file.Size(&size); sized != os::kErrorSuccess) return sized;
  std::string text(size, '\0');
  size_t done = 0;
  if (const os::ErrorCode read = file.ReadAt(0, text.data(), text.size(), &done); read != os::kErrorSuccess) {
    return read;
  }
  text.resize(done);
  *records = ParseRecords(text);
  return os::kErrorSuccess;
}

os::ErrorCode WriteStateFile(const std::string& path, const std::vector<StateRecord>& records) {
  return os::ReplaceFileContent(path, FormatRecords(records));
}

}  // namespace initiator::service
