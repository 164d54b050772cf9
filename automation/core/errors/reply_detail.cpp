#include "automation/core/errors/reply_detail.h"

#include "control_client/response.h"

namespace lumivanex {

std::string ReplyDetail(const CLVResponse& reply) {
  std::string detail = std::to_string(reply.GetCode());
  detail.append(" ").append(reply.GetDescription()).append(". ").append(reply.GetExtDescription());
  return detail;
}

std::string ListRefusalDetail(const CLVResponse& reply) {
  std::string body = reply.GetRawBody();
  // The line breaks that end the body are the protocol's, not the text's.
  body.erase(body.find_last_not_of("\r\n") + 1);
  if (body.empty()) return ReplyDetail(reply);
  return std::to_string(reply.GetCode()).append(". ").append(body);
}

}  // namespace lumivanex
