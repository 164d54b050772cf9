// Feeds arbitrary bytes to the CIM-XML request reader: it must answer a request or a reason,
// never crash, leak or read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cim/xml/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cimxml::Request request;
  cimxml::Request_Error error;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  if (cimxml::parse_request(body, &request, &error)) {
    // Touch what the server reads first.
    for (const cimxml::Parameter& p : request.parameters) (void)request.parameter(p.name);
  } else {
    (void)cimxml::cim_error_header(error.kind);
  }
  return 0;
}
