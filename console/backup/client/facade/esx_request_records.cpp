#include "console/backup/client/facade/esx_request_records.h"

namespace backup_requests {

std::optional<EsxConnectRequest> EsxConnectRequest::Make(std::string_view address,
                                                         std::string_view login,
                                                         std::string_view password) {
  EsxConnectRequest request;
  if (!backup_wire::WriteText(request.bytes, kAddressOffset, kAddressSpan, address) ||
      !backup_wire::WriteText(request.bytes, kLoginOffset, kLoginSpan, login) ||
      !backup_wire::WriteText(request.bytes, kPasswordOffset, kPasswordSpan, password)) {
    return std::nullopt;
  }
  return request;
}

std::optional<EsxRegisterRequest> EsxRegisterRequest::Make(std::string_view address,
                                                           std::string_view login,
                                                           std::string_view password) {
  EsxRegisterRequest request;
  if (!backup_wire::WriteText(request.bytes, kAddressOffset, kTextSpan, address) ||
      !backup_wire::WriteText(request.bytes, kLoginOffset, kTextSpan, login) ||
      !backup_wire::WriteText(request.bytes, kPasswordOffset, kTextSpan, password)) {
    return std::nullopt;
  }
  return request;
}

std::optional<EsxEnumerateRequest> EsxEnumerateRequest::Make(std::string_view address,
                                                             std::string_view login,
                                                             std::string_view password) {
  EsxEnumerateRequest request;
  backup_wire::WriteU32(request.bytes, kSizeOffset, static_cast<uint32_t>(kSize));
  backup_wire::WriteU32(request.bytes, kCountOffset, 1);
  const std::span<uint8_t> credentials =
      std::span<uint8_t>(request.bytes).subspan(kCredentialsOffset, kCredentialsSize);
  if (!backup_wire::WriteText(credentials, kAddressOffset, kAddressSpan, address) ||
      !backup_wire::WriteText(credentials, kLoginOffset, kLoginSpan, login) ||
      !backup_wire::WriteText(credentials, kPasswordOffset, kPasswordSpan, password)) {
    return std::nullopt;
  }
  return request;
}

}  // namespace backup_requests
