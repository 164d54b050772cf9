#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

#include "mirror_plugin/header/disk_element_kinds.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

// The times a UTC conversion of the C library is sure to take: the years 1 to 9999.
constexpr int64_t kEarliestSeconds = -62135596800;
constexpr int64_t kLatestSeconds = 253402300799;

}  // namespace

std::optional<std::string> DiskParameterElement::GetName() {
  switch (code_) {
    case kParamPriority:
      return std::string("priority");
    case kParamSyncStatus:
      return std::string("sync_status");
    case kParamAutoSync:
      return std::string("auto_sync");
    case kParamSyncDelay:
      return std::string("sync_delay");
    case kParamLastSyncSnapshot:
      return std::string("last_sync_snap_id");
    case kParamSyncTrafficShare:
      return std::string("sync_traffic_share");
    case kParamDataLinks:
    case kParamControlLinks:
    case kParamNodeType:
      return std::string("type");
    default:
      return std::nullopt;
  }
}

std::optional<std::string> DiskParameterElement::GetText() {
  switch (code_) {
    case kParamPriority:
    case kParamSyncStatus:
    case kParamSyncDelay:
    case kParamNodeType:
    case kParamLastSyncSnapshot:
    case kParamSyncTrafficShare: {
      const std::optional<uint64_t> value = ParameterValue(code_, 8);
      if (!value) return std::nullopt;
      return std::to_string(*value);
    }
    case kParamAutoSync: {
      const std::optional<uint64_t> value = ParameterValue(code_, 8);
      if (!value) return std::nullopt;
      return std::string(*value != 0 ? "true" : "false");
    }
    case kParamDataLinks:
      return std::string("data");
    case kParamControlLinks:
      return std::string("control");
    case kParamChapLogin:
    case kParamChapSecret:
    case kParamMutualLogin:
    case kParamMutualSecret:
      return ParameterText(code_);
    default:
      return std::nullopt;
  }
}

std::optional<std::string> DiskParameterElement::GetCharacterData() { return ParameterText(code_); }

bool DiskParameterElement::GetBool() { return ParameterValue(code_, 1).value_or(0) != 0; }

char DiskParameterElement::GetChar() {
  return static_cast<char>(ParameterValue(code_, 1).value_or(0));
}

uint64_t DiskParameterElement::GetUnsigned(int bytes) {
  return ParameterValue(code_, bytes).value_or(0);
}

int64_t DiskParameterElement::GetSigned(int bytes) {
  return CutSigned(static_cast<int64_t>(ParameterValue(code_, bytes).value_or(0)), bytes);
}

int DiskParameterElement::GetTime(BrokenDownTime* time) {
  *time = BrokenDownTime{};
  const std::optional<uint64_t> value = ParameterValue(code_, 8);
  const int64_t seconds = static_cast<int64_t>(value.value_or(0));
  // Times are kept in UTC both ways.
  if (value && (seconds < kEarliestSeconds || seconds > kLatestSeconds)) {
    return FailWith(errno_value::kInvalid);
  }
  const time_t when = static_cast<time_t>(seconds);
  if (gmtime_r(&when, time) == nullptr) return FailWith(errno_value::kInvalid);
  return value ? 0 : -1;
}

int DiskParameterElement::SetUnsigned(uint64_t value, int bytes) {
  return SetParameter(code_, &value, static_cast<uint32_t>(bytes));
}

int DiskParameterElement::SetSigned(int64_t value, int bytes) {
  return SetParameter(code_, &value, static_cast<uint32_t>(bytes));
}

int DiskParameterElement::SetChar(char value) { return SetParameter(code_, &value, 1); }

int DiskParameterElement::SetBool(bool value) {
  const uint8_t byte = value ? 1 : 0;
  return SetParameter(code_, &byte, 1);
}

int DiskParameterElement::SetTime(const BrokenDownTime& time) {
  BrokenDownTime copy = time;
  const time_t seconds = timegm(&copy);
  if (seconds == static_cast<time_t>(-1) && !(time.tm_year == 69 && time.tm_mday == 31)) {
    return FailWith(errno_value::kInvalid);
  }
  const int64_t value = seconds;
  return SetParameter(code_, &value, sizeof value);
}

int DiskParameterElement::SetText(const char* text) {
  if (text == nullptr) return 0;
  return SetParameter(code_, text, static_cast<uint32_t>(std::strlen(text)));
}

int DiskParameterElement::SetCharacterData(const void* data, size_t size) {
  if (size > std::numeric_limits<uint32_t>::max()) return FailWith(errno_value::kInvalid);
  return SetParameter(code_, data, static_cast<uint32_t>(size));
}

size_t DiskParameterElement::TextLength() {
  LVDSK_PARAMETER* record = Parameter(code_);
  return record != nullptr ? DiskParameter_DataSize(record) : 0;
}

}  // namespace duplane
