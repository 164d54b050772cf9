/*
 * Turns records into tab-separated lines of text and back, and moves that text to and from files.
 * Formatting escapes the tabs and line breaks inside fields, so parsing can split on the raw
 * characters first and unescape afterwards. One reader takes the file whole; the bounded one
 * gathers a line at a time from fixed pieces and hands it to the same parser. Failures come back
 * as false or nullopt with a text in `error`, while a missing file reads as one without records.
 */
#include "platform/storage_service/config/record_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/hex_digits.h"

namespace storage_service {
namespace {

// The file's content; "" for a missing file.
std::optional<std::string> ReadWhole(const std::string& path, std::string* error) {
  os::File file;
  const os::ErrorCode opened =
      file.Open(path, os::kAccessRead, os::kShareRead, os::FileDisposition::kOpenExisting);
  if (opened == os::kErrorFileNotFound) return std::string();
  uint64_t size = 0;
  if (opened != os::kErrorSuccess || file.Size(&size) != os::kErrorSuccess) {
    *error = "cannot read '" + path + "': " + os::ErrorText(opened != os::kErrorSuccess ? opened : os::ThreadError());
    return std::nullopt;
  }
  std::string content(size, '\0');
  size_t done = 0;
  const os::ErrorCode read = file.ReadAt(0, content.data(), content.size(), &done);
  if (read != os::kErrorSuccess) {
    *error = "cannot read '" + path + "': " + os::ErrorText(read);
    return std::nullopt;
  }
  // The read may give fewer bytes than the size asked for; without this cut the rest would stay as
  // NUL characters and be parsed as text.
  content.resize(done);
  return content;
}

}  // namespace

std::string EscapeField(std::string_view field) {
  std::string escaped;
  escaped.reserve(field.size());
  // Taken as unsigned, bytes from 0x80 up (UTF-8 text) are not below 0x20 and pass unchanged. "%"
  // is escaped too, or a field holding the plain text "%09" would come back as a tab: "50%" is
  // stored as "50%25".
  for (unsigned char c : field) {
    if (c == '%' || c < 0x20 || c == 0x7F) {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      escaped += code;
    } else {
      escaped.push_back(char(c));
    }
  }
  return escaped;
}

std::optional<std::string> UnescapeField(std::string_view field) {
  std::string plain;
  plain.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      plain.push_back(field[i]);
      continue;
    }
    // An escape cut off by the field's end is malformed: "%4" has no low digit and gives nullopt.
    // "%41" gives 4 * 16 + 1 = 65, the letter "A".
    const int high = i + 1 < field.size() ? os::HexDigitValue(field[i + 1]) : -1;
    const int low = i + 2 < field.size() ? os::HexDigitValue(field[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    plain.push_back(char(high * 16 + low));
    i += 2;
  }
  return plain;
}

std::string FormatRecords(std::string_view header, const std::vector<Record>& records) {
  // The header goes in unescaped, so it must hold no line break: the text after one would be read
  // back as a record.
  std::string text = "# ";
  text.append(header).push_back('\n');
  for (const Record& record : records) {
    for (size_t i = 0; i < record.size(); ++i) {
      if (i > 0) text.push_back('\t');
      text += EscapeField(record[i]);
    }
    text.push_back('\n');
  }
  return text;
}

std::optional<std::vector<Record>> ParseRecords(std::string_view text, std::string* error,
                                                std::vector<size_t>* lines) {
  std::vector<Record> records;
  if (lines != nullptr) lines->clear();
  size_t line_number = 0;
  while (!text.empty()) {
    // Blank and comment lines count too, so that the number matches the line in the file.
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Accepts CRLF line ends. A carriage return that belongs to a field is stored as "%0D" and is
    // not lost here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    Record record;
    // Runs at least once, so a record has one field or more; "a", tab, tab, "b" gives three, the
    // middle one empty.
    for (;;) {
      const size_t tab = line.find('\t');
      auto field = UnescapeField(line.substr(0, tab));
      if (!field) {
        *error = "line " + std::to_string(line_number) + " holds a malformed escape";
        return std::nullopt;
      }
      record.push_back(std::move(*field));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    records.push_back(std::move(record));
    if (lines != nullptr) lines->push_back(line_number);
  }
  return records;
}

std::optional<std::vector<Record>> ReadRecords(const std::string& path, std::string* error,
                                               std::vector<size_t>* lines) {
  auto content = ReadWhole(path, error);
  if (!content) return std::nullopt;
  std::string fault;
  auto records = ParseRecords(*content, &fault, lines);
  if (!records) *error = "'" + path + "': " + fault;
  return records;
}

bool ReadEachRecord(const std::string& path, std::size_t maxLine, const std::function<void(Record&&)>& take,
                    std::string* error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    *error = "cannot read '" + path + "': " + os::ErrorText(os::SetThreadErrorForPath(errno, path));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = "'" + path + "' is no regular file";
    return false;
  }
  os::File file;
  const os::ErrorCode opened =
      file.Open(path, os::kAccessRead, os::kShareRead, os::FileDisposition::kOpenExisting);
  // The file may have gone between the stat and the open; that counts as missing too.
  if (opened == os::kErrorFileNotFound) return true;
  if (opened != os::kErrorSuccess) {
    *error = "cannot read '" + path + "': " + os::ErrorText(opened);
    return false;
  }
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece(kPiece, '\0');
  std::string line;
  bool overlong = false;  // the line under way went beyond maxLine: passed over up to its end
  size_t line_number = 0;
  const auto finish_line = [&]() {
    ++line_number;
    const bool passed_over = overlong;
    overlong = false;
    if (passed_over) return true;
    std::string fault;
    // The parser sees a single line and would number it 1, so the message is built here with the
    // file's own count. A blank or comment line gives no record.
    auto records = ParseRecords(line, &fault);
    line.clear();
    if (!records) {
      *error = "'" + path + "': line " + std::to_string(line_number) + " holds a malformed escape";
      return false;
    }
    for (Record& record : *records) take(std::move(record));
    return true;
  };
  for (;;) {
    size_t done = 0;
    const os::ErrorCode read = file.Read(piece.data(), piece.size(), &done);
    if (read != os::kErrorSuccess) {
      *error = "cannot read '" + path + "': " + os::ErrorText(read);
      return false;
    }
    if (done == 0) break;
    std::string_view rest(piece.data(), done);
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view part = rest.substr(0, end);
      // A line of exactly maxLine bytes is kept. With maxLine 10 and 8 bytes gathered, a part of 3
      // would make 11: the line is dropped, and the flag keeps its later parts from passing for a
      // new line.
      if (!overlong && line.size() + part.size() <= maxLine) {
        line.append(part);
      } else {
        overlong = true;
        line.clear();
      }
      // The line goes on in the next piece; what was gathered stays in `line`.
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
      if (!finish_line()) return false;
    }
  }
  // A last line without a line break is still waiting here and is finished like the others.
  return line.empty() && !overlong ? true : finish_line();
}

bool WriteRecords(const std::string& path, std::string_view header,
                  const std::vector<Record>& records, std::string* error) {
  const os::ErrorCode saved = os::ReplaceFileContent(path, FormatRecords(header, records));
  if (saved != os::kErrorSuccess) {
    *error = "cannot save '" + path + "': " + os::ErrorText(saved);
    return false;
  }
  return true;
}

}  // namespace storage_service
