#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storage_service::control {

// One reply of the control protocol, as a handler gives it:
//   "<code> <status>" CR LF, then name=value lines, then an empty line; or, with a
//   description, "<code> <status>" CR LF CR LF "<description>" CR LF CR LF.
// A streamed reply adds raw payload bytes after the header's empty line. A plain value.
struct ControlReply {
  int code = 200;
  std::string status = "OK";
  std::vector<std::pair<std::string, std::string>> fields;
  std::string description;
  std::string payload;  // streamed bytes after the header
  // A reply document (its `response` element as one line) sent after the status line in place
  // of the fields: "<code> <status>" CR LF "<?xml version="1.0"?>" document CR LF CR LF.
  std::string xmlBody;

  // Positions in `fields` of the values that go out as lines (LinesField).
  std::vector<std::size_t> linesFields;

  ControlReply& Field(std::string name, std::string value) {
    fields.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  // A field whose value is lines separated by CR, which the client reads one by one: written
  // name="line" CR LF "line" ... "line", each line kept on its line (other control bytes become
  // blanks) and a double quote in it, which would end the value, written as U+FFFD.
  ControlReply& LinesField(std::string name, std::string value) {
    linesFields.push_back(fields.size());
    return Field(std::move(name), std::move(value));
  }

  // Text on the wire is UTF-8, which clients insist on: a value stored before the service
  // refused other text (an older file) goes out with each ill-formed part of the status,
  // description, document and fields as U+FFFD, so the reply listing it stays readable. The
  // streamed payload stays as it is.
  void MakeTextWellFormed();

  // The header text up to and including its empty line (without the payload).
  std::string RenderHeader() const;

  static ControlReply Ok() { return {}; }
  static ControlReply Failure(int code, std::string status) {
    ControlReply reply;
    reply.code = code;
    reply.status = std::move(status);
    return reply;
  }
  // The form the client reads as an unsupported command (status 101 on its side).
  static ControlReply UnknownCommand(std::string_view name);
};

// Status codes the listener answers with.
inline constexpr int kStatusOk = 200;
inline constexpr int kStatusSyntaxError = 103;
inline constexpr int kStatusParameterError = 106;
// A command that could not be carried out: the handlers' answer for what they could not do (with
// the reason in the reply), and the listener's for a command that ran out of memory.
inline constexpr int kStatusFailed = 201;
// A command before a login.
inline constexpr int kStatusLoginFailure = 209;
// A login whose credentials were refused (user name, password or CHAP response); the clients
// read it as wrong login data and ask again.
inline constexpr int kStatusCredentialsRefused = 104;

}  // namespace storage_service::control
