/*
 * Builds the big-endian parameter data for two PERSISTENT RESERVE IN answers and parses the iSCSI
 * TransportIDs of a parameter list. The capabilities answer is a fresh fixed-size vector, while
 * full-status descriptors are appended to a vector the caller owns, so repeated calls lay them end
 * to end. The reader goes the other way, turning binary identifiers into initiator port strings,
 * and gives up the whole list at the first malformed entry. No state is kept between calls.
 */
#include "platform/storage_service/plugin_api/reservation_answers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ssc {
namespace {

// REPORT CAPABILITIES: LENGTH (0-1); byte 2 CRH (bit 4), SIP_C (3), ATP_C (2), PTPL_C (0);
// byte 3 TMV (bit 7), ALLOW COMMANDS (6-4), PTPL_A (0); the type mask (4-5).
constexpr size_t kCapabilitiesLength = 8;
constexpr uint8_t kCompatibleReservationHandling = 0x10, kSpecifyInitiatorPortsCapable = 0x08,
                  kAllTargetPortsCapable = 0x04, kPersistThroughPowerLossCapable = 0x01;
constexpr uint8_t kPersistThroughPowerLossActivated = 0x01;
constexpr uint8_t kTypeMaskValid = 0x80;
// The last mask belongs to byte 5 of the answer, the others to byte 4.
constexpr uint8_t kMaskWriteExclusiveAllRegistrants = 0x80, kMaskExclusiveAccessRegistrantsOnly = 0x40,
                  kMaskWriteExclusiveRegistrantsOnly = 0x20, kMaskExclusiveAccess = 0x08,
                  kMaskWriteExclusive = 0x02, kMaskExclusiveAccessAllRegistrants = 0x01;

// A READ FULL STATUS descriptor: RESERVATION KEY (0-7), R_HOLDER (byte 12 bit 0), SCOPE and
// TYPE (13), RELATIVE TARGET PORT IDENTIFIER (18-19), ADDITIONAL DESCRIPTOR LENGTH (20-23).
constexpr size_t kDescriptorLength = 24;
constexpr uint8_t kReservationHolder = 0x01;
// An iSCSI TransportID naming an initiator port: FORMAT CODE 01b with PROTOCOL IDENTIFIER 5 in
// byte 0, ADDITIONAL LENGTH (2-3), then the text.
constexpr uint8_t kIscsiInitiatorPortTransportId = 0x45;
constexpr size_t kTransportIdHeaderLength = 4;
constexpr uint8_t kProtocolIscsi = 5;

// Stores the low `bytes` bytes of the value, last byte first: 0x1234 with 2 bytes gives 12 34.
// Higher bits are dropped silently.
void PutBig(uint8_t* at, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) at[i] = uint8_t(value);
}

}  // namespace

std::vector<uint8_t> ReportCapabilitiesAnswer(RegistrationCapabilities capable, bool through_power_loss) {
  std::vector<uint8_t> answer(kCapabilitiesLength, 0);
  PutBig(answer.data(), kCapabilitiesLength, 2);
  answer[2] = kCompatibleReservationHandling;
  // One capability drives both bits, so byte 2 becomes 0x1C here.
  if (capable.other_ports) answer[2] |= kSpecifyInitiatorPortsCapable | kAllTargetPortsCapable;
  if (capable.through_power_loss) answer[2] |= kPersistThroughPowerLossCapable;
  answer[3] = kTypeMaskValid;
  if (through_power_loss) answer[3] |= kPersistThroughPowerLossActivated;
  answer[4] = kMaskWriteExclusiveAllRegistrants | kMaskExclusiveAccessRegistrantsOnly |
              kMaskWriteExclusiveRegistrantsOnly | kMaskExclusiveAccess | kMaskWriteExclusive;
  answer[5] = kMaskExclusiveAccessAllRegistrants;
  return answer;
}

void AppendFullStatusDescriptor(std::vector<uint8_t>& answer, uint64_t key, bool holder,
                                uint8_t scope, uint8_t type, uint16_t relative_port,
                                std::string_view initiator_port) {
  // Counts the NUL, then rounds up to four: 23 characters take 24 bytes, 24 take 28.
  const size_t padded = (initiator_port.size() + 1 + 3) / 4 * 4;
  const size_t start = answer.size();
  // The zero fill supplies the reserved bytes, the NUL and the padding. Growing may move the
  // storage, so the descriptor pointer is taken only afterwards.
  answer.resize(start + kDescriptorLength + kTransportIdHeaderLength + padded, 0);
  uint8_t* descriptor = answer.data() + start;
  PutBig(descriptor, key, 8);
  if (holder) {
    descriptor[12] = kReservationHolder;
    descriptor[13] = uint8_t((scope & 0x0F) << 4 | (type & 0x0F));
  }
  PutBig(descriptor + 18, relative_port, 2);
  PutBig(descriptor + 20, kTransportIdHeaderLength + padded, 4);
  uint8_t* id = descriptor + kDescriptorLength;
  id[0] = kIscsiInitiatorPortTransportId;
  PutBig(id + 2, padded, 2);
  std::memcpy(id + kTransportIdHeaderLength, initiator_port.data(), initiator_port.size());
}

// Requires `end` to be no more than list.size(), which is not checked here. An empty range yields
// an empty vector, not nullopt.
std::optional<std::vector<std::string>> ReadIscsiTransportIds(std::span<const uint8_t> list, size_t at, size_t end) {
  std::vector<std::string> ports;
  while (at < end) {
    if (end - at < 4) return std::nullopt;
    const uint8_t format = list[at] >> 6;
    const size_t length = size_t(list[at + 2]) << 8 | list[at + 3];
    // The four header bytes are known to be present, so the subtraction cannot wrap.
    if ((list[at] & 0x0F) != kProtocolIscsi || format > 1 || length == 0 || length % 4 != 0 ||
        end - at - 4 < length) {
      return std::nullopt;
    }
    const char* text = reinterpret_cast<const char*>(list.data() + at + 4);
    const size_t size = strnlen(text, length);
    std::string port(text, size);
    if (size == length || port.empty()) return std::nullopt;  // no NUL within the identifier
    const size_t separator = port.find(kIscsiPortSeparator);
    // Format 1 must carry the separator and format 0 must not.
    if ((format == 1) != (separator != std::string::npos)) return std::nullopt;
    if (separator != std::string::npos) {
      // Only the part from the separator on is lowered: "Name,i,0xAB" becomes "Name,i,0xab".
      std::transform(port.begin() + ptrdiff_t(separator), port.end(), port.begin() + ptrdiff_t(separator),
                     [](unsigned char c) { return char(std::tolower(c)); });
    }
    ports.push_back(std::move(port));
    at += 4 + length;
  }
  return ports;
}


}  // namespace ssc
