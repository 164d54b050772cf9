#include "automation/core/errors/reply_detail.h"

#include "control_client/response.h"

namespace lumivanex {

std::string ReplyDetail(const CLVResponse& reply) {
  std::string detail = std::to_string(reply.GetCode());
  detail.append(" ").append(reply.GetDescription()).append(". ").append(reply.GetExtDescription());
  return detail;
}

std::string ListRefusalDetail(const CLVResponse& reply) {
  if (reply.GetRawBody().empty()) return ReplyDetail(reply);
  return std::to_string(reply.GetCode()).append(". ").append(reply.GetRawBody());
}

}  // namespace lumivanex
