#pragma once

// HTTP/1.1 requests read from a stream with bounded sizes, and responses written to it.
// A reader belongs to one connection and one thread.

#include <chrono>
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
  // From the first byte of a request to the last of its body, however slowly it trickles.
  std::chrono::milliseconds request_read_time{30000};
};

enum class Read_Status {
  OK,
  CLOSED,                // the client closed the connection (or it failed) between requests
  MALFORMED,             // answer 400
  TOO_LARGE,             // headers or body over the limits: answer 413
  UNSUPPORTED_ENCODING,  // a transfer coding this server does not read: answer 501
  TIMED_OUT,             // the request did not arrive within its read time: answer 408
};

class Request_Reader {
 public:
  Request_Reader(Stream& stream, const Http_Limits& limits) : stream_(stream), limits_(limits) {}

  // Reads the next request's line and headers, waiting up to `first_byte_wait` for it to
  // begin (CLOSED when it does not); from its first byte the request has the limits' read
  // time to arrive whole, body included. On anything but OK `why` says what was wrong; the
  // connection is then to be answered (unless CLOSED) and closed.
  Read_Status next_head(Http_Request* request, std::string* why,
                        std::chrono::milliseconds first_byte_wait);
  // Reads the body of the request whose head next_head gave, within the same read time.
  Read_Status read_body(Http_Request* request, std::string* why);
  // Both, waiting for the first byte without bound.
  Read_Status next(Http_Request* request, std::string* why);

 private:
  // Reads more into the buffer before the deadline; false when the stream ended, failed or
  // the deadline passed (timed_out_).
  bool fill();

  std::chrono::steady_clock::time_point deadline_;
  bool timed_out_ = false;
  size_t body_start_ = 0;
  size_t body_length_ = 0;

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
