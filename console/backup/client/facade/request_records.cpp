#include "console/backup/client/facade/request_records.h"

#include <charconv>
#include <cstring>

#include "platform/os/text.h"

namespace backup_requests {

namespace {

bool Fits(std::string_view text, std::size_t span) {
  return text.size() < span && text.find('\0') == std::string_view::npos;
}

}  // namespace

std::string TooLongMessage(std::string_view field, std::size_t limit) {
  std::string message("The ");
  message.append(field).append(" is longer than ").append(std::to_string(limit));
  message.append(" bytes and was not sent.");
  return message;
}

std::vector<uint8_t> ConnectRequest(std::string_view address) {
  std::vector<uint8_t> request(address.size() + 5, 0);
  if (!address.empty()) std::memcpy(request.data() + 4, address.data(), address.size());
  return request;
}

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != ' ') kept.push_back(c);
  }
  return kept;
}

std::optional<ClientInfoRequest> ClientInfoRequest::Make(std::string_view login,
                                                         std::string_view password) {
  if (!Fits(login, kTextSpan) || !Fits(password, kTextSpan)) return std::nullopt;
  ClientInfoRequest request;
  backup_wire::WriteText(request.bytes, kLoginOffset, kTextSpan, login);
  backup_wire::WriteText(request.bytes, kPasswordOffset, kTextSpan, password);
  return request;
}

std::optional<ConsoleLoginRequest> ConsoleLoginRequest::Make(std::string_view login,
                                                             std::string_view password) {
  if (!Fits(login, kTextSpan) || !Fits(password, kTextSpan)) return std::nullopt;
  ConsoleLoginRequest request;
  backup_wire::WriteText(request.bytes, kLoginOffset, kTextSpan, login);
  backup_wire::WriteText(request.bytes, kPasswordOffset, kTextSpan, password);
  return request;
}

std::optional<EsxNameRequest> EsxNameRequest::Make(std::string_view name) {
  if (!Fits(name, kSize)) return std::nullopt;
  EsxNameRequest request;
  backup_wire::WriteText(request.bytes, 0, kSize, name);
  return request;
}

HostQueryRequest HostQueryRequest::HyperV(bool extended) {
  HostQueryRequest request;
  backup_wire::WriteU32(request.bytes, kKindOffset, kKindHyperV);
  backup_wire::WriteU32(request.bytes, kExtendedOffset, extended ? 1 : 0);
  return request;
}

std::optional<HostQueryRequest> HostQueryRequest::Esx(std::string_view address) {
  if (!Fits(address, kAddressSpan)) return std::nullopt;
  HostQueryRequest request;
  backup_wire::WriteU32(request.bytes, kKindOffset, kKindEsx);
  backup_wire::WriteU32(request.bytes, kExtendedOffset, 1);
  backup_wire::WriteText(request.bytes, kAddressOffset, kAddressSpan, address);
  return request;
}

std::optional<MachineControlRequest> MachineControlRequest::Make(std::string_view machineId,
                                                                 uint32_t action,
                                                                 std::string_view esxAddress) {
  MachineControlRequest request;
  if (!backup_wire::WriteText(request.bytes, kMachineIdOffset, kMachineIdSpan, machineId)) {
    return std::nullopt;
  }
  backup_wire::WriteU32(request.bytes, kActionOffset, action);
  if (!esxAddress.empty() &&
      !backup_wire::WriteText(request.bytes, kEsxAddressOffset, kEsxAddressSpan, esxAddress)) {
    return std::nullopt;
  }
  return request;
}

std::vector<uint8_t> StopJobRequest(uint32_t jobId) {
  std::vector<uint8_t> request(4);
  backup_wire::WriteU32(request, 0, jobId);
  return request;
}

std::optional<std::vector<uint8_t>> ObjectPath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  const std::optional<std::u16string> wide = os::Utf8ToUtf16(path, os::InvalidText::kReject);
  if (!wide) return std::nullopt;
  std::vector<uint8_t> bytes((wide->size() + 1) * 2, 0);
  for (std::size_t i = 0; i < wide->size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>((*wide)[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>((*wide)[i] >> 8);
  }
  return bytes;
}

std::vector<uint8_t> ClientsSelector(uint32_t selector) {
  std::vector<uint8_t> bytes(4);
  backup_wire::WriteU32(bytes, 0, selector);
  return bytes;
}

}  // namespace backup_requests

std::optional<AttachTargetRequest> AttachTargetRequest::Make(std::string_view address,
                                                             std::string_view targetName,
                                                             std::string_view portText) {
  if (address.size() >= kAddressSpan || targetName.size() >= kTargetSpan) return std::nullopt;
  uint32_t port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (error != std::errc() || end != portText.data() + portText.size() || port == 0 ||
      port > 65535) {
    return std::nullopt;
  }
  AttachTargetRequest request;
  if (!backup_wire::WriteText(request.bytes, kAddressOffset, kAddressSpan, address) ||
      !backup_wire::WriteText(request.bytes, kTargetOffset, kTargetSpan, targetName)) {
    return std::nullopt;
  }
  backup_wire::WriteU32(request.bytes, kPortOffset, port);
  return request;
}
