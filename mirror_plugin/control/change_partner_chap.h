// Changing the CHAP credentials with which this node logs in to a partner. The password and the
// mutual secret go to the device and nowhere else: never to a log line or an error text.
#pragma once

#include <cstdint>

namespace duplane {

class CHADevice;

// 0 or the device's Windows code; 87 when an argument is missing or a text is longer than 259
// characters; 1630 for a type other than "None", "Chap" and "MutualChap" (any case).
uint32_t ChangePartnerAuthChap(CHADevice* device, const char* partner, const char* type,
                               const char* login, const char* password, const char* mutual_name,
                               const char* mutual_secret);

}  // namespace duplane
