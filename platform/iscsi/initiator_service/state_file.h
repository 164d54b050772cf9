// The service's state files: one record per line, its fields "key=value" separated by tabs,
// with backslash, tab and line breaks escaped in values. Written atomically, so a crash leaves
// the old file or the new one. Pure helpers; any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace initiator::service {

using StateRecord = std::map<std::string, std::string>;

std::string FormatRecords(const std::vector<StateRecord>& records);
std::vector<StateRecord> ParseRecords(std::string_view text);

// A missing file reads as no records.
os::ErrorCode ReadStateFile(const std::string& path, std::vector<StateRecord>* records);
os::ErrorCode WriteStateFile(const std::string& path, const std::vector<StateRecord>& records);

}  // namespace initiator::service
