#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/backup/client/wire_bytes.h"

// The payloads of the ESX host commands, each zero but for the fields named. Every one carries
// the host's address, a login and a password, each record at its own places, so one builder
// writes them all. Texts travel as the console keeps them (UTF-8); a builder gives nothing for a
// text that does not fit its field whole with its NUL, so no field is ever written past its end.
// Pure functions.
namespace backup_requests {

// A text field: its offset inside the credentials' region and its size with the NUL.
struct TextField {
  std::size_t offset;
  std::size_t span;
};

// Where a record keeps the credentials: the region's offset in the record and the three fields.
struct CredentialsLayout {
  std::size_t region;
  TextField address;
  TextField login;
  TextField password;
};

// OSQ_CLIENT_ESXI_CONNECT (548 bytes): the host's address at 0 (64), the login the user typed
// at 64 (32) and the password at 96 (128).
struct EsxConnectRequest : backup_wire::Record<548> {
  static constexpr CredentialsLayout kCredentials{0, {0, 64}, {64, 32}, {96, 128}};
  static std::optional<EsxConnectRequest> Make(std::string_view address, std::string_view login,
                                               std::string_view password);
};

// OSQ_CLIENT_REGISTER_ESXI (320 bytes): the address at 0, the stored login at 64 and the stored
// password at 192, 64 bytes each; 128 to 191 stay zero.
struct EsxRegisterRequest : backup_wire::Record<320> {
  static constexpr CredentialsLayout kCredentials{0, {0, 64}, {64, 64}, {192, 64}};
  static std::optional<EsxRegisterRequest> Make(std::string_view address, std::string_view login,
                                                std::string_view password);
};

// OSQ_CLIENT_ESXI_ENUMERATE (602 bytes): its size at 0, the count of credential records (1) at
// 4, and at 264 the one 169-byte credential record: u32 0, the address at 4 (16), the login at
// 20 (21) and the password at 41 (128). The room for a second record stays zero.
struct EsxEnumerateRequest : backup_wire::Record<602> {
  static constexpr std::size_t kSizeOffset = 0;
  static constexpr std::size_t kCountOffset = 4;
  static constexpr CredentialsLayout kCredentials{264, {4, 16}, {20, 21}, {41, 128}};
  static std::optional<EsxEnumerateRequest> Make(std::string_view address, std::string_view login,
                                                 std::string_view password);
};

}  // namespace backup_requests
