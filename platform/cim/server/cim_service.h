#pragma once

// The CIM-XML service of one HTTP request: method and header checks, Basic authentication
// against the user store while authentication is enabled, the request's reading and its answer.
// Safe from any thread.

#include "platform/cim/http/http_message.h"
#include "platform/cim/server/cim_operations.h"
#include "platform/cim/server/user_store.h"

namespace cimserver {

class Cim_Service {
 public:
  Cim_Service(const Cim_Operations& operations, const User_Store& users, bool authenticate)
      : operations_(operations), users_(users), authenticate_(authenticate) {}

  cimhttp::Http_Response respond(const cimhttp::Http_Request& request) const;

 private:
  const Cim_Operations& operations_;
  const User_Store& users_;
  bool authenticate_;
};

}  // namespace cimserver
