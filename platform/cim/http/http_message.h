#pragma once

// HTTP/1.1 requests read from a stream with bounded sizes, and responses written to it.
// A reader belongs to one connection and one thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cim/http/stream.h"

namespace cimhttp {

struct Http_Request {
  std::string method;
  std::string target;
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header of that name (letter case ignored), or null.
  const std::string* header(std::string_view name) const;
  // Whether the client wants the connection kept open after the response.
  bool keep_alive() const;
};

struct Http_Limits {
  size_t max_header_bytes = 16 * 1024;
  size_t max_headers = 100;
  size_t max_body_bytes = 4 * 1024 * 1024;
};

enum class Read_Status {
  OK,
  CLOSED,                // the client closed the connection (or it failed) between requests
  MALFORMED,             // answer 400
  TOO_LARGE,             // headers or body over the limits: answer 413
  UNSUPPORTED_ENCODING,  // a transfer coding this server does not read: answer 501
};

class Request_Reader {
 public:
  Request_Reader(Stream& stream, const Http_Limits& limits) : stream_(stream), limits_(limits) {}

  // Reads the next request. On anything but OK `why` says what was wrong; the connection is
  // then to be answered (unless CLOSED) and closed.
  Read_Status next(Http_Request* request, std::string* why);

 private:
  bool fill();

  Stream& stream_;
  Http_Limits limits_;
  std::string buffer_;
};

struct Http_Response {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool close = false;  // send "Connection: close" and end the connection afterwards

  // The response as it goes on the wire (Content-Length added).
  std::string wire_text() const;
};

// Reads "Basic <base64 of user:password>". False when the header is of another scheme or
// malformed.
bool parse_basic_authorization(std::string_view header, std::string* user, std::string* password);

}  // namespace cimhttp
