// The parameter data of PERSISTENT RESERVE IN that every device which keeps persistent
// reservations answers alike: REPORT CAPABILITIES of a device without persistence through power
// loss and the registration of other target ports or without, and the descriptors of READ FULL
// STATUS with the iSCSI TransportID of an initiator port. Byte layouts are named here; pure
// functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ssc {

// Persistent reservation types (the TYPE field).
inline constexpr uint8_t kReservationWriteExclusive = 1, kReservationExclusiveAccess = 3,
                         kReservationWriteExclusiveRegistrantsOnly = 5,
                         kReservationExclusiveAccessRegistrantsOnly = 6,
                         kReservationWriteExclusiveAllRegistrants = 7,
                         kReservationExclusiveAccessAllRegistrants = 8;

// Whether the TYPE is one a persistent reservation may have (1, 3, 5 to 8).
constexpr bool IsReservationType(uint32_t type) {
  return type == kReservationWriteExclusive || type == kReservationExclusiveAccess ||
         (type >= kReservationWriteExclusiveRegistrantsOnly &&
          type <= kReservationExclusiveAccessAllRegistrants);
}
// Whether every registrant holds a reservation of the TYPE (the All Registrants types, 7 and 8).
constexpr bool IsAllRegistrantsType(uint32_t type) {
  return type == kReservationWriteExclusiveAllRegistrants ||
         type == kReservationExclusiveAccessAllRegistrants;
}
// Whether a reservation of the TYPE keeps nexuses without a registration out (5 to 8).
constexpr bool KeepsUnregisteredOut(uint32_t type) {
  return type == kReservationWriteExclusiveRegistrantsOnly ||
         type == kReservationExclusiveAccessRegistrantsOnly || IsAllRegistrantsType(type);
}
// Whether a reservation of the TYPE leaves reading to every nexus (Write Exclusive: 1, 5, 7).
constexpr bool IsWriteExclusiveType(uint32_t type) {
  return type == kReservationWriteExclusive || type == kReservationWriteExclusiveRegistrantsOnly ||
         type == kReservationWriteExclusiveAllRegistrants;
}

// What a device's registrations take beyond a REGISTER of its own nexus: SPEC_I_PT's
// TransportIDs and ALL_TG_PT (REPORT CAPABILITIES' SIP_C and ATP_C), APTPL (PTPL_C).
struct RegistrationCapabilities {
  bool other_ports = false;
  bool through_power_loss = false;
};
inline constexpr RegistrationCapabilities kEveryRegistrationCapability{true, true};

// The 8 bytes of REPORT CAPABILITIES: LENGTH 8; CRH (RESERVE and RELEASE meet registrations
// as the compatible handling has it); SIP_C, ATP_C and PTPL_C as `capable` says, and PTPL_A
// while the registrations persist through power loss; TMV with every type a device takes: Write
// Exclusive and Exclusive Access, each Registrants Only and All Registrants.
std::vector<uint8_t> ReportCapabilitiesAnswer(RegistrationCapabilities capable = {}, bool through_power_loss = false);

// Appends one READ FULL STATUS descriptor: the registration's key, R_HOLDER with SCOPE and TYPE
// for a nexus that holds the reservation, the RELATIVE TARGET PORT IDENTIFIER and the iSCSI
// TransportID of the initiator port "name,i,0xISID" (format 01b, its text with a NUL, padded to
// four bytes).
void AppendFullStatusDescriptor(std::vector<uint8_t>& answer, uint64_t key, bool holder,
                                uint8_t scope, uint8_t type, uint16_t relative_port,
                                std::string_view initiator_port);

// The separator of an initiator port's name and its ISID ("name,i,0xISID").
inline constexpr char kIscsiPortSeparator[] = ",i,0x";

// The iSCSI TransportIDs from `at` to `end` of a parameter list: the initiator ports they name
// ("name" for a device, "name,i,0xisid" with the ISID in lower case for a port); nullopt for a
// list that is not whole or names another protocol.
std::optional<std::vector<std::string>> ReadIscsiTransportIds(std::span<const uint8_t> list, size_t at, size_t end);

}  // namespace ssc
