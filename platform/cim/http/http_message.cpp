/*
 * Cuts HTTP requests out of a byte stream in two stages, and also builds response text and decodes
 * Basic credentials. next_head gathers bytes in buffer_ up to the blank line, parses the head and
 * notes where the body lies; read_body waits for that many bytes and then removes the whole
 * request from the buffer. Bytes beyond it stay for the next request. Both stages draw on fill,
 * which works against the one deadline that next_head sets, so read_body may run only after
 * next_head returned OK.
 */
#include "platform/cim/http/http_message.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/os/base64.h"

namespace cimhttp {
namespace {

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for a negative char other than EOF, which a byte
    // above 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Returns a view into the caller's text, so the result lives no longer than that text does.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Whether the comma-separated header value lists `token`.
bool lists_token(const std::string* value, std::string_view token) {
  if (!value) return false;
  std::string_view rest = *value;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    // Without a further comma, substr takes the whole remainder, and the check below then ends the
    // loop. "close, upgrade" is tried as "close" and then "upgrade".
    if (same_text(trim(rest.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

const char* kEndOfHeaders = "\r\n\r\n";

}  // namespace

const std::string* Http_Request::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (same_text(n, name)) return &v;
  }
  return nullptr;
}

bool Http_Request::keep_alive() const {
  const std::string* connection = header("Connection");
  // HTTP/1.0 closes unless keep-alive is asked for, later versions stay open unless close is asked
  // for. A missing header lists nothing, which gives each version its default.
  if (version == "HTTP/1.0") return lists_token(connection, "keep-alive");
  return !lists_token(connection, "close");
}

bool Request_Reader::fill() {
  using namespace std::chrono;
  // Rounded up, so that a read that runs out of time ends at or after the deadline.
  const auto left = ceil<milliseconds>(deadline_ - steady_clock::now());
  // Must come before set_read_timeout, for which 0 means waiting without bound.
  if (left.count() <= 0) {
    timed_out_ = true;
    return false;
  }
  stream_.set_read_timeout(left);
  char chunk[16 * 1024];
  size_t n = stream_.read_some(chunk, sizeof chunk);
  if (n == 0) {
    // A result of 0 may be the end of the stream, a failure or a time-out; the clock tells the
    // last from the others.
    timed_out_ = steady_clock::now() >= deadline_;
    return false;
  }
  buffer_.append(chunk, n);
  return true;
}

Read_Status Request_Reader::next(Http_Request* request, std::string* why) {
  Read_Status status = next_head(request, why, std::chrono::milliseconds(0));
  return status == Read_Status::OK ? read_body(request, why) : status;
}

Read_Status Request_Reader::next_head(Http_Request* request, std::string* why,
                                      std::chrono::milliseconds first_byte_wait) {
  using namespace std::chrono;
  timed_out_ = false;
  // Bytes left over from the previous read may already begin this request, in which case there is
  // no first byte to wait for.
  if (buffer_.empty()) {
    stream_.set_read_timeout(first_byte_wait);
    char chunk[16 * 1024];
    size_t n = stream_.read_some(chunk, sizeof chunk);
    if (n == 0) {
      *why = "connection closed";
      return Read_Status::CLOSED;
    }
    buffer_.append(chunk, n);
  }
  // Set only once bytes are at hand, so idle time between requests does not count against the read
  // time.
  deadline_ = steady_clock::now() + limits_.request_read_time;
  size_t end;
  while ((end = buffer_.find(kEndOfHeaders)) == std::string::npos) {
    if (buffer_.size() > limits_.max_header_bytes) {
      *why = "the request headers exceed " + std::to_string(limits_.max_header_bytes) + " bytes";
      return Read_Status::TOO_LARGE;
    }
    if (!fill()) {
      if (timed_out_) {
        *why = "the request did not arrive within " +
               std::to_string(limits_.request_read_time.count()) + " ms";
        return Read_Status::TIMED_OUT;
      }
      *why = "connection closed inside a request";
      return Read_Status::MALFORMED;
    }
  }
  // The check in the loop runs only while the blank line is missing. One chunk can bring the blank
  // line and pass the limit together: with a limit of 16,384, a buffer of 16,000 bytes may grow to
  // hold a head of 20,000.
  if (end > limits_.max_header_bytes) {
    *why = "the request headers exceed " + std::to_string(limits_.max_header_bytes) + " bytes";
    return Read_Status::TOO_LARGE;
  }
  // A view into buffer_, valid because nothing below changes the buffer. It stops before the blank
  // line, so the last line has no line break of its own and the searches below must cope with
  // npos.
  std::string_view head(buffer_.data(), end);
  *request = Http_Request{};
  size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  size_t first = line.find(' ');
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // Exactly two spaces are accepted. In "GET / HTTP/1.1" they stand at 3 and 5, so the target
  // starts at 4 and is 5 - 3 - 1 = 1 character long.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    *why = "malformed request line";
    return Read_Status::MALFORMED;
  }
  request->method = line.substr(0, first);
  request->target = line.substr(first + 1, second - first - 1);
  request->version = line.substr(second + 1);
  if (request->version != "HTTP/1.1" && request->version != "HTTP/1.0") {
    *why = "unsupported HTTP version '" + request->version + "'";
    return Read_Status::MALFORMED;
  }
  std::string_view rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
  while (!rest.empty()) {
    size_t eol = rest.find("\r\n");
    std::string_view header_line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 2);
    size_t colon = header_line.find(':');
    // Refuses an empty name, a line without a colon, and a line starting with white space, which
    // would be a folded continuation of the previous header.
    if (colon == 0 || colon == std::string_view::npos || header_line[0] == ' ' || header_line[0] == '\t') {
      *why = "malformed header line";
      return Read_Status::MALFORMED;
    }
    if (request->headers.size() >= limits_.max_headers) {
      *why = "more than " + std::to_string(limits_.max_headers) + " headers";
      return Read_Status::TOO_LARGE;
    }
    request->headers.emplace_back(trim(header_line.substr(0, colon)), trim(header_line.substr(colon + 1)));
  }

  const std::string* coding = request->header("Transfer-Encoding");
  if (coding && !same_text(*coding, "identity")) {
    *why = "transfer coding '" + *coding + "' is not supported";
    return Read_Status::UNSUPPORTED_ENCODING;
  }
  size_t length = 0;
  bool seen_length = false;
  for (const auto& [name, value] : request->headers) {
    if (!same_text(name, "Content-Length")) continue;
    // At most 12 digits are let through, so stoull below can neither overflow nor fail to find a
    // number.
    if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos) {
      *why = "malformed Content-Length '" + value + "'";
      return Read_Status::MALFORMED;
    }
    size_t this_length = std::stoull(value);
    // Repeated headers are accepted when they agree in value: "5" and "05" both give 5.
    if (seen_length && this_length != length) {
      *why = "conflicting Content-Length headers";
      return Read_Status::MALFORMED;
    }
    length = this_length;
    seen_length = true;
  }
  // Decided from the announced length, before read_body buffers anything more.
  if (length > limits_.max_body_bytes) {
    *why = "the request body of " + std::to_string(length) + " bytes exceeds " +
           std::to_string(limits_.max_body_bytes) + " bytes";
    return Read_Status::TOO_LARGE;
  }
  // The 4 is the length of kEndOfHeaders: a head ending at 100 puts the body at 104.
  body_start_ = end + 4;
  body_length_ = length;
  return Read_Status::OK;
}

Read_Status Request_Reader::read_body(Http_Request* request, std::string* why) {
  // The blank line was found in the buffer, so its size is at least body_start_ and the unsigned
  // subtraction cannot wrap.
  while (buffer_.size() - body_start_ < body_length_) {
    if (!fill()) {
      if (timed_out_) {
        *why = "the request body did not arrive within " +
               std::to_string(limits_.request_read_time.count()) + " ms";
        return Read_Status::TIMED_OUT;
      }
      *why = "connection closed inside a request body";
      return Read_Status::MALFORMED;
    }
  }
  request->body = buffer_.substr(body_start_, body_length_);
  // Head and body go together, which puts the first byte of any following request at the front for
  // next_head.
  buffer_.erase(0, body_start_ + body_length_);
  return Read_Status::OK;
}

std::string Http_Response::wire_text() const {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  // Taken from the body itself, and written even for an empty one, so the client can tell where
  // the response ends on a connection kept open.
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (close) text += "Connection: close\r\n";
  text += "\r\n";
  text += body;
  return text;
}

bool parse_basic_authorization(std::string_view header, std::string* user, std::string* password) {
  header = trim(header);
  // The trailing space is part of the scheme test. As the header was trimmed first, "Basic" with
  // nothing after it is only 5 characters and is refused.
  if (header.size() < 6 || !same_text(header.substr(0, 6), "Basic ")) return false;
  // The credentials are one token: padding may be left off, white space inside is malformed.
  const std::optional<std::vector<uint8_t>> bytes = os::Base64Decode(trim(header.substr(6)));
  if (!bytes) return false;
  const std::string decoded(bytes->begin(), bytes->end());
  // Splits at the first colon, so a password may contain colons: "user:a:b" gives "user" and
  // "a:b". Both outputs are left untouched when the function returns false.
  size_t colon = decoded.find(':');
  if (colon == std::string::npos) return false;
  *user = decoded.substr(0, colon);
  *password = decoded.substr(colon + 1);
  return true;
}

}  // namespace cimhttp
