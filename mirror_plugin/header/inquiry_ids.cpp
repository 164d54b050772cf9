/*
 * Fills empty texts with their defaults, then lets the serial number decide which way the
 * identifiers are derived. With a serial, its MD5 digest becomes the EUI-64 or the requested NAA
 * identifier, so the same serial gives the same identifier each time. Without one, a record that
 * has neither identifier first gets an EUI-64 from the host name and the time, and the serial is
 * then spelt from the first eight bytes of an identifier. The derived identifiers keep a non-zero
 * first byte, since that byte is what marks them as present.
 */
#include "mirror_plugin/header/inquiry_ids.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "mirror_plugin/runtime/error_mapping.h"
#include "mirror_plugin/runtime/md5.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace duplane {
namespace {

constexpr uint8_t kNaaRequested = 0xFF;
constexpr uint8_t kNaaLocallyAssigned = 0x30;  // NAA type 3

// Copies N bytes, the size of the field and not the length of the text, so a default has to be an
// array of at least N bytes, terminator included.
template <size_t N>
void FillWhenEmpty(char (&field)[N], const char* text) {
  if (field[0] == '\0') std::memcpy(field, text, N);
}

void Digest(const void* data, size_t size, const void* more, size_t more_size,
            uint8_t (&digest)[kMd5DigestSize]) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, data, size);
  if (more_size != 0) Md5Update(&context, more, more_size);
  Md5Final(digest, &context);
}

void SetEui64(InquiryRecord& record, const uint8_t (&digest)[kMd5DigestSize]) {
  std::memset(record.eui64, 0, sizeof record.eui64);
  std::memcpy(record.eui64, digest, 8);
  // A first byte of 0 would read as "no EUI-64" when the serial is built: a digest starting 00 A1
  // is stored as 01 A1.
  if (record.eui64[0] == 0) record.eui64[0] = 1;
}

// The 16 bytes of the current UTC time as year, month, day of week, day, hour, minute, second
// and milliseconds, 16 bits each.
void UtcTimeFields(uint8_t (&bytes)[16]) {
  const os::CalendarTime now = os::ToUtcCalendar(os::UtcNow());
  const uint16_t fields[8] = {uint16_t(now.year),        uint16_t(now.month),
                              uint16_t(now.day_of_week), uint16_t(now.day),
                              uint16_t(now.hour),        uint16_t(now.minute),
                              uint16_t(now.second),      uint16_t(now.milliseconds)};
  std::memcpy(bytes, fields, sizeof bytes);
}

}  // namespace

int CompleteInquiryIds(InquiryRecord& record) {
  FillWhenEmpty(record.vendor, kDefaultVendor);
  FillWhenEmpty(record.product, kDefaultProduct);
  FillWhenEmpty(record.revision, kDefaultRevision);

  const size_t serial_length = strnlen(record.serial, sizeof record.serial);
  if (serial_length != 0) {
    const bool has_eui = std::any_of(std::begin(record.eui64), std::end(record.eui64),
                                     [](uint8_t b) { return b != 0; });
    // An identifier that is already there is kept; an NAA first byte of 0xFF is a request for one,
    // not a value.
    if (has_eui || (record.naa[0] != 0 && record.naa[0] != kNaaRequested)) return 0;
    uint8_t digest[kMd5DigestSize];
    Digest(record.serial, serial_length, nullptr, 0, digest);
    if (record.naa[0] == 0) {
      SetEui64(record, digest);
    } else {
      std::memcpy(record.naa, digest, sizeof record.naa);
      record.naa[0] = kNaaLocallyAssigned;
    }
    return 0;
  }

  if (record.eui64[0] == 0 && record.naa[0] == 0) {
    std::string host = GetHostDnsName();
    if (host.empty()) return -1;
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    uint8_t time_fields[16];
    UtcTimeFields(time_fields);
    uint8_t digest[kMd5DigestSize];
    Digest(host.data(), host.size(), time_fields, sizeof time_fields, digest);
    SetEui64(record, digest);
  }
  const uint8_t* source = record.eui64[0] != 0 ? record.eui64 : record.naa;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Two digits per byte, high half first: 0x3C becomes "3C", so the serial takes 16 characters and
  // a terminator.
  for (int i = 0; i < 8; ++i) {
    record.serial[2 * i] = kDigits[source[i] >> 4];
    record.serial[2 * i + 1] = kDigits[source[i] & 0xF];
  }
  record.serial[16] = '\0';
  return 0;
}

}  // namespace duplane
