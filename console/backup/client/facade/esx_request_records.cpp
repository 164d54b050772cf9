#include "console/backup/client/facade/esx_request_records.h"

#include <span>

namespace backup_requests {
namespace {

// The one builder of the ESX records: `request` with the three texts at its layout's fields, or
// nothing when one does not fit.
template <class Request>
std::optional<Request> WithCredentials(Request request, std::string_view address,
                                       std::string_view login, std::string_view password) {
  constexpr CredentialsLayout layout = Request::kCredentials;
  const std::span<uint8_t> region = std::span<uint8_t>(request.bytes).subspan(layout.region);
  for (const auto& [field, text] : {std::pair{layout.address, address},
                                    std::pair{layout.login, login},
                                    std::pair{layout.password, password}}) {
    if (!backup_wire::WriteText(region, field.offset, field.span, text)) return std::nullopt;
  }
  return request;
}

}  // namespace

std::optional<EsxConnectRequest> EsxConnectRequest::Make(std::string_view address,
                                                         std::string_view login,
                                                         std::string_view password) {
  return WithCredentials(EsxConnectRequest{}, address, login, password);
}

std::optional<EsxRegisterRequest> EsxRegisterRequest::Make(std::string_view address,
                                                           std::string_view login,
                                                           std::string_view password) {
  return WithCredentials(EsxRegisterRequest{}, address, login, password);
}

std::optional<EsxEnumerateRequest> EsxEnumerateRequest::Make(std::string_view address,
                                                             std::string_view login,
                                                             std::string_view password) {
  EsxEnumerateRequest request;
  backup_wire::WriteU32(request.bytes, kSizeOffset, static_cast<uint32_t>(kSize));
  backup_wire::WriteU32(request.bytes, kCountOffset, 1);
  return WithCredentials(request, address, login, password);
}

}  // namespace backup_requests
