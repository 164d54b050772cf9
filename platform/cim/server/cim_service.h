#pragma once

// The CIM-XML service of one HTTP request: method and header checks, Basic authentication
// against the user store while authentication is enabled, the request's reading and its answer.
// The checks that need no body come first, on the request's head alone, so that a request
// that will be refused is refused before its body is read. Safe from any thread.

#include <optional>

#include "platform/cim/http/http_message.h"
#include "platform/cim/server/cim_operations.h"
#include "platform/cim/server/user_store.h"

namespace cimserver {

class Cim_Service {
 public:
  Cim_Service(const Cim_Operations& operations, const User_Store& users, bool authenticate)
      : operations_(operations), users_(users), authenticate_(authenticate) {}

  // The refusal of a request by its line and headers (a method not served, missing or wrong
  // credentials), or nullopt when its body is to be read and answered.
  std::optional<cimhttp::Http_Response> refuse_head(const cimhttp::Http_Request& request) const;
  // The answer to a whole request whose head refuse_head let through.
  cimhttp::Http_Response respond(const cimhttp::Http_Request& request) const;

 private:
  const Cim_Operations& operations_;
  const User_Store& users_;
  bool authenticate_;
};

}  // namespace cimserver
