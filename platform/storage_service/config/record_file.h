// The text form of the service's configuration files, in one place: one record per line, its
// fields separated by tabs, each field escaped so that it holds any text (a tab, a line break,
// "%" and the other control characters become "%" and two hexadecimal digits). Lines starting
// with "#" are comments. Pure functions, but for the two that read and replace a file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service {

using Record = std::vector<std::string>;

std::string EscapeField(std::string_view field);
// nullopt for a malformed escape ("%" not followed by two hexadecimal digits).
std::optional<std::string> UnescapeField(std::string_view field);

// The file text of `records` under a comment header line.
std::string FormatRecords(std::string_view header, const std::vector<Record>& records);

// The records of a file's text; nullopt with `error` naming the line that is malformed.
// `lines`, when given, gets the line number (from 1) of each record.
std::optional<std::vector<Record>> ParseRecords(std::string_view text, std::string* error,
                                                std::vector<size_t>* lines = nullptr);

// The records of the file at `path` (none for a missing file); nullopt with `error` naming the
// file and what failed. `lines` as for ParseRecords.
std::optional<std::vector<Record>> ReadRecords(const std::string& path, std::string* error,
                                               std::vector<size_t>* lines = nullptr);
// The records of the file at `path` handed to `take` one at a time, read a piece at a time so that
// memory stays bounded however large the file is: a line longer than `maxLine` bytes is passed
// over. A missing file has none; false with `error` for a path that is no regular file (a pipe
// would block the read), a file that cannot be read or a malformed line (`take` may have had the
// records before it).
bool ReadEachRecord(const std::string& path, std::size_t maxLine, const std::function<void(Record&&)>& take,
                    std::string* error);
// Replaces the file's content with `records` under `header` in one step; false with `error`.
bool WriteRecords(const std::string& path, std::string_view header, const std::vector<Record>& records,
                  std::string* error);

}  // namespace storage_service
