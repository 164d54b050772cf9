#include "automation/model/records/tape_library.h"

#include <strings.h>

#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/reply_body.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {
namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
// Whether `word` is `unit` (two letters) in any case.
bool IsUnit(std::string_view word, const char* unit) { return word.size() == 2 && strncasecmp(word.data(), unit, 2) == 0; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// How a size field reads: a number, blanks, then a unit word (both needed for a value).
enum class SizeField { kValue, kNoValue, kMalformed };

// Reads "<number> <unit>" as "%I64u %s" reads it, with the unit bounded: leading blanks, up to
// 20 digits that fit 64 bits, blanks, then the word up to the next blank. A field whose number
// or unit does not fit its room is malformed; one that lacks either keeps no value.
SizeField ReadSizeField(std::string_view field, uint64_t* megabytes) {
  std::size_t at = 0;
  while (at < field.size() && IsBlank(field[at])) ++at;
  if (at < field.size() && field[at] == '+') ++at;
  const std::size_t digitsFrom = at;
  uint64_t number = 0;
  while (at < field.size() && IsDecimalDigit(field[at])) {
    const uint64_t digit = static_cast<uint64_t>(field[at] - '0');
    if (number > (UINT64_MAX - digit) / 10) return SizeField::kMalformed;
    number = number * 10 + digit;
    ++at;
  }
  if (at == digitsFrom) return SizeField::kNoValue;
  while (at < field.size() && IsBlank(field[at])) ++at;
  const std::size_t unitFrom = at;
  while (at < field.size() && !IsBlank(field[at])) ++at;
  const std::string_view unit = field.substr(unitFrom, at - unitFrom);
  if (unit.size() > kLongestSizeUnit) return SizeField::kMalformed;
  if (unit.empty()) return SizeField::kNoValue;
  uint64_t factor = 1;
  if (IsUnit(unit, "GB")) factor = 1024;
  if (IsUnit(unit, "TB")) factor = 1048576;
  if (number > UINT64_MAX / factor) return SizeField::kMalformed;
  *megabytes = number * factor;
  return SizeField::kValue;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> parts;
  SplitString(text, parts, delimiters);
  return parts;
}

// A decimal integer as the child texts hold them; 0 for a text that is no number.
int64_t DecimalOf(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end == text.c_str() ? 0 : value;
}

}  // namespace

const char* SlotKindText(int32_t kind) {
  switch (kind) {
    case SlotKindTransport: return "Transport";
    case SlotKindStorage: return "Storage";
    case SlotKindImportExport: return "Import/Export";
    case SlotKindDrive: return "Drive";
    default: return "Unknown";
  }
}

VTLSlotKind SlotKindFromTapeText(std::string_view word) {
  if (word == "transport") return SlotKindTransport;
  if (word == "storage") return SlotKindStorage;
  if (word == "impexp") return SlotKindImportExport;
  if (word == "drive") return SlotKindDrive;
  return SlotKindNone;
}

VTLSlotKind SlotKindFromNumber(int64_t number) {
  return number >= SlotKindTransport && number <= SlotKindDrive ? static_cast<VTLSlotKind>(number) : SlotKindNone;
}

LVVirtualTape::LVVirtualTape(VTLSlotKind kind, std::string barcode, std::string tapeType, uint64_t size,
                             uint64_t usedSpace)
    : slotKind_(kind), barcode_(std::move(barcode)), tapeType_(std::move(tapeType)), size_(size),
      usedSpace_(usedSpace) {}

LVVTLSlot::LVVTLSlot(VTLSlotKind kind, std::string barcode, std::string slotName)
    : slotKind_(kind), barcode_(std::move(barcode)), slotName_(std::move(slotName)) {}

SharedPtr<LVVirtualTape> ParseVirtualTape(std::string_view entry) {
  const std::vector<std::string> fields = Split(entry, ",");
  if (fields.size() != 5) return {};
  uint64_t used = 0;
  uint64_t size = 0;
  if (ReadSizeField(fields[3], &used) == SizeField::kMalformed) return {};
  if (ReadSizeField(fields[4], &size) == SizeField::kMalformed) return {};
  return SharedPtr<LVVirtualTape>(new LVVirtualTape(SlotKindFromTapeText(fields[0]), fields[1], fields[2], size, used));
}

TapeList ParseVirtualTapeList(std::string_view tapesInfo, std::string_view listTapesBody) {
  TapeList tapes(new std::vector<SharedPtr<LVVirtualTape>>());
  for (const std::string& entry : Split(tapesInfo, ";")) {
    SharedPtr<LVVirtualTape> tape = ParseVirtualTape(entry);
    if (tape.Get() && tape->HasBarcode()) tapes->push_back(tape);
  }
  const xml::XmlElement response = ReplyResponseElement(listTapesBody);
  if (!response.IsValid()) return tapes;
  // A set: a library's reply may list many thousands of tapes, and each is looked up once.
  const std::vector<std::string> slotted = Split(response.GetChildText("tapesinuse", ""), ",");
  const std::unordered_set<std::string> inUse(slotted.begin(), slotted.end());
  for (const std::string& barcode : Split(response.GetChildText("alltapes", ""), ",")) {
    if (!inUse.contains(barcode)) {
      tapes->push_back(SharedPtr<LVVirtualTape>(new LVVirtualTape(SlotKindNone, barcode, "", 0, 0)));
    }
  }
  return tapes;
}

SlotList ParseVTLSlotList(std::string_view listSlotsBody) {
  SlotList slots(new std::vector<SharedPtr<LVVTLSlot>>());
  const xml::XmlElement response = ReplyResponseElement(listSlotsBody);
  if (!response.IsValid()) return slots;
  const xml::XmlNodeList elements = response.GetChildren("slot");
  for (int i = 0; i < elements.GetCount(); ++i) {
    const xml::XmlElement slot = elements.GetItem(i);
    if (!slot.IsValid()) continue;
    std::string barcode = slot.GetChildText("tapename", "");
    if (barcode.find("<empty>") != std::string::npos) barcode.clear();
    slots->push_back(SharedPtr<LVVTLSlot>(new LVVTLSlot(SlotKindFromNumber(DecimalOf(slot.GetChildText("slottype", ""))),
                                                        std::move(barcode), slot.GetChildText("slotname", ""))));
  }
  return slots;
}

}  // namespace lumivanex
