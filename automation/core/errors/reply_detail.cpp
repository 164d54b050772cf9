#include "automation/core/errors/reply_detail.h"

#include "control_client/response.h"

namespace lumivanex {

std::string ReplyDetail(const CLVResponse& reply) {
  std::string detail = std::to_string(reply.GetCode());
  detail.append(" ").append(reply.GetDescription()).append(". ").append(reply.GetExtDescription());
  return detail;
}

}  // namespace lumivanex
