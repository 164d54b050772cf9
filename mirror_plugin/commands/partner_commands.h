// The names and descriptions of the partner control commands (their codes in
// partner_command_codes.h), and the small lookups the partner link and the device's reports
// share (the synchronisation types' names are SyncTypeDisplayName's, ha_enumerations.h):
// authentication-type names, the text of a channel list and unique identifiers. Any thread may
// call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/link/partner_command_codes.h"

namespace duplane {

class CHAPartnerNode;

// Whether `code` has a receiver (a row of the table, or 82).
bool IsPartnerCommandCode(uint8_t code);

// The name and description of a code; "unknown request 0x%X" and "Command 0x%X is not
// supported" for a code without a row. Those default texts live in a buffer of the calling
// thread, valid until its next lookup.
const char* GetPartnerCommandName(uint8_t code);
const char* GetPartnerCommandDescription(uint8_t code);

// "None" 0, "CHAP" 1, "MutualChap" 2, in any letter case: 0 with `*type`; 87 (untouched) else.
uint32_t ParseAuthType(const std::string& text, uint32_t* type);

// One partner channel as its list shows it.
struct ChannelText {
  std::string address;
  uint16_t port = 0;
  uint32_t valid = 0;
};
// "address$port$valid" per channel, joined by ";"; "Empty" for none.
std::string FormatChannelList(const std::vector<ChannelText>& channels);

// Writes 16 upper-case hexadecimal digits and a terminator into `buffer` (17 bytes): the first
// 8 bytes of the MD5 digest of the performance counter's decimal text and a new UUID's text.
// Returns 1.
int GenerateUniqueId(char* buffer);

// Whether the partner's synchronisation status is `status`.
bool IsPartnerSyncStatusEqual(const CHAPartnerNode* partner, uint32_t status);

}  // namespace duplane
