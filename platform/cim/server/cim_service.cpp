#include "platform/cim/server/cim_service.h"

#include "platform/cim/framework/text_compare.h"
#include "platform/cim/xml/request.h"

namespace cimserver {
namespace {

cimhttp::Http_Response plain(int status, const char* reason, const std::string& text) {
  cimhttp::Http_Response r;
  r.status = status;
  r.reason = reason;
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  r.body = text + "\n";
  return r;
}

// The value of a CIM header, also in the numbered form of an M-POST ("73-CIMOperation").
const std::string* cim_header(const cimhttp::Http_Request& request, std::string_view name) {
  if (const std::string* v = request.header(name)) return v;
  for (const auto& [n, v] : request.headers) {
    size_t dash = n.find('-');
    if (dash != std::string::npos && cimple::equal_ignoring_case(std::string_view(n).substr(dash + 1), name)) return &v;
  }
  return nullptr;
}

}  // namespace

std::optional<cimhttp::Http_Response> Cim_Service::refuse_head(const cimhttp::Http_Request& request) const {
  if (request.method != "POST" && request.method != "M-POST") {
    cimhttp::Http_Response r = plain(405, "Method Not Allowed", "only POST and M-POST are served");
    r.headers.emplace_back("Allow", "POST, M-POST");
    return r;
  }
  if (authenticate_) {
    std::string user, password;
    const std::string* authorization = request.header("Authorization");
    if (!authorization || !cimhttp::parse_basic_authorization(*authorization, &user, &password) ||
        !users_.verify(user, password)) {
      cimhttp::Http_Response r = plain(401, "Unauthorized", "authentication is required");
      r.headers.emplace_back("WWW-Authenticate", "Basic realm=\"lumivane-cim-server\"");
      return r;
    }
  }
  return std::nullopt;
}

cimhttp::Http_Response Cim_Service::respond(const cimhttp::Http_Request& request) const {
  if (request.target != "/cimom") return plain(404, "Not Found", "no CIM service at '" + request.target + "'");
  const std::string* operation = cim_header(request, "CIMOperation");
  if (!operation || !cimple::equal_ignoring_case(*operation, "MethodCall")) {
    cimhttp::Http_Response r = plain(400, "Bad Request", "the request is no CIM method call");
    r.headers.emplace_back("CIMError", "unsupported-operation");
    return r;
  }
  cimxml::Request cim_request;
  cimxml::Request_Error error;
  if (!cimxml::parse_request(request.body, &cim_request, &error)) {
    cimhttp::Http_Response r = plain(400, "Bad Request", error.message);
    r.headers.emplace_back("CIMError", cimxml::cim_error_header(error.kind));
    return r;
  }
  cimhttp::Http_Response r;
  r.headers.emplace_back("Content-Type", "application/xml; charset=\"utf-8\"");
  r.headers.emplace_back("CIMOperation", "MethodResponse");
  // A request that reached this far proved its user whenever the server authenticates.
  r.body = operations_.answer(cim_request, authenticate_);
  return r;
}

}  // namespace cimserver
