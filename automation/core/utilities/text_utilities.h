// Texts of server replies as the automation library's objects read and show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "foundation/network/response_text.h"
#include "foundation/text/time_text.h"

namespace lumivanex {

// Appends to `parts` the runs of `text` between any of the characters of `delimiters`, in
// order, dropping empty runs. A text of delimiters only is appended whole; the empty text
// appends nothing; with no delimiters the whole text is one part.
void SplitString(std::string_view text, std::vector<std::string>& parts,
                 std::string_view delimiters);

// Whether every piece of `text` that SplitString cuts at `delimiters` passes `valid` (true for a
// text without pieces).
template <class Valid>
bool EveryPiece(std::string_view text, std::string_view delimiters, Valid valid) {
  std::vector<std::string> pieces;
  SplitString(text, pieces, delimiters);
  for (const std::string& piece : pieces) {
    if (!valid(piece)) return false;
  }
  return true;
}

// The module id of a device's plug-in from its name: "lsfs" when the name holds "lsfs",
// else "Duplane" when it holds "Duplane" (both case-sensitive), else the empty text.
std::string GetPluginTypeName(std::string_view deviceName);

// `text` with every occurrence of `piece` (case-sensitive, found left to right, none overlapping)
// removed; what the removals join is not searched again ("Slot_12" less "Slot_" is "12").
std::string RemoveEvery(std::string_view text, std::string_view piece);

// The LTO generation of a tape type, "1" to "6"; "1" for any other value.
std::string TapeTypeToText(LUMIVANE_TAPE_TYPE type);

// The local date and time of seconds since 1970 as "2015-03-07 09:05:00".
inline std::string FormatTimestamp(int64_t secondsSince1970) {
  return FormatLocalDateTime(secondsSince1970);
}

// The text of the child `fieldName` of a reply's "response" element; empty when a text is
// empty, the reply does not parse or has no such element.
inline std::string GetResponseFieldText(std::string_view replyText, std::string_view fieldName) {
  return GetResponseChildText(replyText, fieldName);
}

// A dotted IPv4 address of four parts (as SplitString at "." counts them) that the address
// parser accepts; the parser's failure value 255.255.255.255 is no address.
bool IsIPv4AddressStrict(std::string_view text);

// A new device serial number: 30 lower-case hexadecimal digits of a new UUID (its first three
// groups and seven of its last eight bytes, in order; the last byte is not used).
std::string NewDeviceSerialId();

// True for 512 and 4096; otherwise sets `errorText` to the refusal that callers report.
bool IsValidSectorSize(int32_t size, std::string& errorText);

}  // namespace lumivanex
