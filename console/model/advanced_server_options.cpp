/*
 * Keeps the advanced options in three arrays, one per value type, and drives them from a single
 * table that gives each identifier its server name, type and default text. Construction, reset,
 * reading as text and parsing a reply all find the option's row first and then switch on its kind
 * to reach the right array. An identifier outside the table has no row, and these operations then
 * do nothing or give an empty text.
 */
#include "console/model/advanced_server_options.h"

#include <limits>

#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "platform/os/naming_authority.h"

namespace {

// Selects the array an option lives in: numbers_, flags_ or texts_. The inline getters in the
// header pick their array by hand, so changing a row's kind means changing its getter and setter
// too.
enum class OptionKind { kNumber, kFlag, kText };

// One option's description. The default is kept as text for every kind, and ResetOption converts
// it to the stored type.
struct OptionRow {
  int id;
  const char* wireName;
  OptionKind kind;
  const char* defaultText;  // the default in the option's text form
  BoolTextStyle flagStyle;  // flags only
};

using Id = ServerOptionId;
constexpr BoolTextStyle kDigits = BoolTextStyle::kDigits;
constexpr BoolTextStyle kYesNo = BoolTextStyle::kYesNo;

// The whole set, in identifier order. DefTargetName's default is built from the naming
// authority at construction.
constexpr OptionRow kOptionRows[] = {
    {Id::kAlignmentMask, "AlignmentMask", OptionKind::kNumber, "0", kDigits},
    {Id::kMinBufferSize, "MinBufferSize", OptionKind::kNumber, "65536", kDigits},
    {Id::kMaxPendingRequests, "MaxPendingRequests", OptionKind::kNumber, "64", kDigits},
    {Id::kDefTargetName, "DefTargetName", OptionKind::kText, "", kDigits},
    {Id::kAllowOnlyRecordableCd, "AllowOnlyRecordableCd", OptionKind::kFlag, "0", kDigits},
    {Id::kAutoExportDevices, "AutoExportDevices", OptionKind::kText, "spti:disk,spti:cd/dvd", kDigits},
    {Id::kAutoExportMode, "AutoExportMode", OptionKind::kText, "ro", kDigits},
    {Id::kTcpKeepAlivePeriod, "TcpKeepAlivePeriod", OptionKind::kNumber, "5", kDigits},
    {Id::kIScsiDiscoveryListInterfaces, "iScsiDiscoveryListInterfaces", OptionKind::kNumber, "1", kDigits},
    {Id::kIScsiInitialR2T, "iScsiInitialR2T", OptionKind::kNumber, "0", kDigits},
    {Id::kIScsiImmediateData, "iScsiImmediateData", OptionKind::kNumber, "1", kDigits},
    {Id::kIScsiDefaultTime2Wait, "iScsiDefaultTime2Wait", OptionKind::kNumber, "0", kDigits},
    {Id::kIScsiFirstBurstLength, "iScsiFirstBurstLength", OptionKind::kNumber, "65536", kDigits},
    {Id::kIScsiMaxBurstLength, "iScsiMaxBurstLength", OptionKind::kNumber, "262144", kDigits},
    {Id::kIScsiMaxReceiveDataSegmentLength, "iScsiMaxReceiveDataSegmentLength", OptionKind::kNumber, "65536",
     kDigits},
    {Id::kIScsiStrictProtocolChecking, "iScsiStrictProtocolChecking", OptionKind::kFlag, "yes", kYesNo},
    {Id::kUpdatePeriod, "UpdatePeriod", OptionKind::kNumber, "0", kDigits},
    {Id::kLogRotatePeriod, "LogRotatePeriod", OptionKind::kNumber, "0", kDigits},
    {Id::kLogRotateSize, "LogRotateSize", OptionKind::kNumber, "0", kDigits},
    {Id::kLogRotateKeepLastFiles, "LogRotateKeepLastFiles", OptionKind::kNumber, "0", kDigits},
    {Id::kPerformanceMonitorEnabled, "PerformanceMonitorEnabled", OptionKind::kText, "no", kDigits},
    {Id::kPerformanceSystemPeriod, "PerformanceSystemPeriod", OptionKind::kNumber, "20", kDigits},
    {Id::kPerformanceDataPeriod, "PerformanceDataPeriod", OptionKind::kNumber, "20", kDigits},
    {Id::kFSMEnabled, "FSMEnabled", OptionKind::kFlag, "yes", kYesNo},
    {Id::kFSMThresholdPercent, "FSMThresholdPercent", OptionKind::kNumber, "30", kDigits},
    {Id::kDefaultStoragePoolPath, "DefaultStoragePoolPath", OptionKind::kText, "", kDigits},
    {Id::kLogLevel, "LogLevel", OptionKind::kNumber, "3", kDigits},
};
// This checks the number of rows, not their order. A new option needs its row at the place its
// identifier gives, because RowOf finds rows by position.
static_assert(std::size(kOptionRows) == ServerOptionId::kLast);

const OptionRow* RowOf(int id) {
  if (id < 1 || id > ServerOptionId::kLast) return nullptr;
  // Identifiers start at 1 and the table at 0, so option 16 is row 15,
  // "iScsiStrictProtocolChecking".
  return &kOptionRows[id - 1];
}

// A number as the server sends it, kept in the option's 32 bits: a negative one as its
// two's complement (as a 32-bit field holds it), one past the range at the range's end.
uint32_t ToOptionNumber(int64_t value) {
  // The lower clamp comes before the cast, which wraps modulo 2^32: -1 becomes 4294967295, and
  // -5000000000 is first raised to -2147483648 and then becomes 2147483648.
  if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
  // Without this test the cast would drop the high bits: 4294967296 would turn into 0 instead of
  // 4294967295.
  if (value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

}  // namespace

AdvancedServerOptions::AdvancedServerOptions() {
  // Goes through ResetOption so that a new object and a reset option cannot differ. Slot 0 of the
  // arrays stays unused, as no row has that identifier.
  for (const OptionRow& row : kOptionRows) ResetOption(row.id);
}

std::string AdvancedServerOptions::GetWireName(int id) {
  const OptionRow* row = RowOf(id);
  return row != nullptr ? row->wireName : std::string();
}

std::string AdvancedServerOptions::GetOptionValue(int id) const {
  const OptionRow* row = RowOf(id);
  if (row == nullptr) return {};
  switch (row->kind) {
    case OptionKind::kNumber: return UIntToString(numbers_[id]);
    case OptionKind::kFlag: return BoolToString(flags_[id], row->flagStyle);
    case OptionKind::kText: break;
  }
  // Only text options get here; the other two kinds have returned from the switch.
  return texts_[id];
}

void AdvancedServerOptions::ResetOption(int id) {
  const OptionRow* row = RowOf(id);
  if (row == nullptr) return;
  switch (row->kind) {
    case OptionKind::kNumber: numbers_[id] = static_cast<uint32_t>(StrToUInt64(row->defaultText)); break;
    case OptionKind::kFlag: flags_[id] = ParseBool(row->defaultText, false); break;
    case OptionKind::kText:
      // This default cannot come from the table, whose entry is empty, because it starts with the
      // platform's naming authority. The $(host) and $(symid) marks are stored as they stand;
      // nothing here expands them.
      texts_[id] = id == ServerOptionId::kDefTargetName
                       ? std::string(os::kIqnNamingAuthority).append(":$(host)-$(symid)")
                       : std::string(row->defaultText);
      break;
  }
}

void AdvancedServerOptions::ParseOptionReply(int id, const std::string& replyText) {
  const OptionRow* row = RowOf(id);
  if (row == nullptr) return;
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(replyText)) return;
  const xml::XmlElement response = document.GetChild("response");
  if (!response.IsValid()) return;
  const xml::XmlElement value = response.GetChild("Value");
  // A response without "Value" is an answer in itself and restores the default, whereas the
  // failures above return with the option as it was.
  if (!value.IsValid()) {
    ResetOption(id);
    return;
  }
  switch (row->kind) {
    case OptionKind::kNumber: {
      int64_t number = 0;
      // A value that does not read as a number leaves the stored one in place.
      if (value.GetTextInt64(number)) numbers_[id] = ToOptionNumber(number);
      break;
    }
    case OptionKind::kFlag: {
      // Only a non-zero number and "yes" are true: "true" is no text the server writes.
      bool flag = false;
      // The result is not checked: flag starts as false, so a text that sets nothing stores false,
      // where a number would have kept its old value.
      value.GetTextBool(flag);
      flags_[id] = flag;
      break;
    }
    case OptionKind::kText: value.GetText(texts_[id]); break;
  }
}

// The comparison is between text forms, not values: a number option at 65536 equals "65536" but
// not "065536", and option 16 when on equals "YES" but not "1". An unknown identifier compares as
// an empty text.
bool AdvancedServerOptions::IsOptionValueEqual(int id, const std::string& text) const {
  return EqualsIgnoringCase(GetOptionValue(id), text);
}
