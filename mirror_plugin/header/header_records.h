// The records that header elements read and write as whole values: the SCSI identity of a
// storage, its disk geometry, the login to a remote storage and an IPv4 endpoint. Broken-down
// times in the header are the C library's struct tm, always in UTC.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace duplane {

using BrokenDownTime = std::tm;

#pragma pack(push, 1)

// 92 bytes. Texts are fixed width: the serial number is NUL-terminated, the others need not be.
struct InquiryRecord {
  char serial[32];
  uint8_t eui64[16];  // the first 8 bytes are the identifier; a first byte of 0 means none
  uint8_t naa[16];
  char vendor[8];
  char product[16];
  char revision[4];
};
static_assert(sizeof(InquiryRecord) == 92);

// 12 bytes.
struct DiskGeometry {
  uint32_t sector_size;
  uint32_t physical_sector_size;
  uint8_t sectors_per_track;
  uint8_t tracks_per_cylinder;
  uint16_t cylinders;
};
static_assert(sizeof(DiskGeometry) == 12);

// 16 bytes, the IPv4 socket address layout.
struct Ipv4Endpoint {
  uint16_t family;   // 2
  uint16_t port;     // a plain number
  uint32_t address;  // network order
  uint8_t zero[8];
};
static_assert(sizeof(Ipv4Endpoint) == 16);

#pragma pack(pop)

inline constexpr uint16_t kIpv4Family = 2;

// Authentication types of a storage's remote login.
inline constexpr uint32_t kAuthenticationNone = 0;
inline constexpr uint32_t kAuthenticationChap = 1;
inline constexpr uint32_t kAuthenticationMutualChap = 2;
inline constexpr uint32_t kAuthenticationBasic = 3;

// How a storage's remote target is logged in to. The secrets are clear texts in memory; the
// header keeps them sealed. The record belongs to the caller that asked for it.
struct AuthenticationInfo {
  uint32_t type = kAuthenticationNone;
  bool has_login = false, has_passwd = false, has_name = false, has_secret = false;
  std::string login;   // the initiator's CHAP user name
  std::string passwd;  // its CHAP secret
  std::string name;    // mutual CHAP: the target's user name
  std::string secret;  // mutual CHAP: the target's secret

  // The size of the record's form on the wire of the device core: 48 for mutual CHAP, else 32.
  uint32_t record_size() const { return type == kAuthenticationMutualChap ? 48 : 32; }
};

}  // namespace duplane
