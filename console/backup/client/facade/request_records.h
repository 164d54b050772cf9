#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backup/client/wire_bytes.h"

// The payloads that the backup facade sends and never receives, each built in one place with its
// byte layout named. Texts travel as the console keeps them (UTF-8); a builder gives nothing for
// a text that does not fit its field whole with its NUL, or that holds a NUL. Pure functions.
namespace backup_requests {

// A text too long for its field: the message the facade leaves in the response.
std::string TooLongMessage(std::string_view field, std::size_t limit);

// The connect request: u32 0 at 0, then the address text with its NUL at 4 (size: length + 5).
std::vector<uint8_t> ConnectRequest(std::string_view address);
// The address text without any blank, as the plain connect sends it.
std::string WithoutBlanks(std::string_view text);

// OSQ_CLIENT_CONNECT_CLIENT_INFO's ClientInfoRequest (608 bytes): login at 96 and password at
// 224, 128 bytes each; zero elsewhere.
struct ClientInfoRequest : backup_wire::Record<608> {
  static constexpr std::size_t kLoginOffset = 96;
  static constexpr std::size_t kPasswordOffset = 224;
  static constexpr std::size_t kTextSpan = 128;
  static std::optional<ClientInfoRequest> Make(std::string_view login, std::string_view password);
};

// OSQ_CONSOLE_SET_LOGIN's ConsoleLoginRequest (512 bytes): new login at 0, new password at 128.
struct ConsoleLoginRequest : backup_wire::Record<512> {
  static constexpr std::size_t kLoginOffset = 0;
  static constexpr std::size_t kPasswordOffset = 128;
  static constexpr std::size_t kTextSpan = 128;
  static std::optional<ConsoleLoginRequest> Make(std::string_view login, std::string_view password);
};

// The 64-byte name record of OSQ_CLIENT_UNREGISTER_ESXI.
struct EsxNameRequest : backup_wire::Record<64> {
  static std::optional<EsxNameRequest> Make(std::string_view name);
};

// OSQ_CLIENT_GET_VIRTUAL_MACHINES's host query (177 bytes): host kind at 0, the extended flag
// at 4, the ESX server's address (16 bytes) at 12.
struct HostQueryRequest : backup_wire::Record<177> {
  static constexpr uint32_t kKindHyperV = 1;
  static constexpr uint32_t kKindEsx = 10;
  static constexpr std::size_t kKindOffset = 0;
  static constexpr std::size_t kExtendedOffset = 4;
  static constexpr std::size_t kAddressOffset = 12;
  static constexpr std::size_t kAddressSpan = 16;
  static HostQueryRequest HyperV(bool extended);
  static std::optional<HostQueryRequest> Esx(std::string_view address);
};

// OSQ_CLIENT_VM_CONTROL's MachineControlRequest (493 bytes): the machine's id at 0 (64), the
// action at 64, and for a machine on an ESX host that host's address at 72 (16); zero elsewhere.
struct MachineControlRequest : backup_wire::Record<493> {
  static constexpr std::size_t kMachineIdOffset = 0;
  static constexpr std::size_t kMachineIdSpan = 64;
  static constexpr std::size_t kActionOffset = 64;
  static constexpr std::size_t kEsxAddressOffset = 72;
  static constexpr std::size_t kEsxAddressSpan = 16;
  // An empty `esxAddress` leaves its field zero.
  static std::optional<MachineControlRequest> Make(std::string_view machineId, uint32_t action,
                                                   std::string_view esxAddress);
};

// OSQ_CLIENT_STOP_JOB's payload: the job's id, four bytes.
std::vector<uint8_t> StopJobRequest(uint32_t jobId);

// The object path of OSQ_STORAGE_DELETE_OBJECT: UTF-16LE code units with their NUL (2 * length
// + 2 bytes); nothing for a text that is no valid UTF-8 or holds a NUL.
std::optional<std::vector<uint8_t>> ObjectPath(std::string_view path);

// The four 32-bit selectors of OSQ_BACKUP_SERVER_GET_CLIENTS.
std::vector<uint8_t> ClientsSelector(uint32_t selector);

}  // namespace backup_requests

// _PARAM_ATTACH_LV_TARGET (808 bytes), built by the caller and sent unchanged: the storage
// server's address at 4 (32 bytes), the target's name at 36 (512 bytes), its port at 548.
struct AttachTargetRequest : backup_wire::Record<808> {
  static constexpr std::size_t kAddressOffset = 4;
  static constexpr std::size_t kAddressSpan = 32;
  static constexpr std::size_t kTargetOffset = 36;
  static constexpr std::size_t kTargetSpan = 512;
  static constexpr std::size_t kPortOffset = 548;
  // Nothing when the address or the name does not fit, or the port text is no number from 1 to
  // 65535.
  static std::optional<AttachTargetRequest> Make(std::string_view address,
                                                 std::string_view targetName,
                                                 std::string_view portText);
};
