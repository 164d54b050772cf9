#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The receiver of a streamed reply: a reply header (status line and fields, parsed into the
// command's response) followed by raw payload bytes that the receiver counts itself. The
// connection table calls it on the thread that sends the command, in this order: OnReply with
// the header's XML text, IsReady, OnData for each piece of payload until IsComplete, and Finish
// when the transfer stopped first.
class ICustomCommandReceiver {
 public:
  virtual ~ICustomCommandReceiver() = default;

  // The next payload bytes; the result is not used.
  virtual bool OnData(const std::uint8_t* bytes, std::size_t count) = 0;
  // The XML text of the parsed reply header; takes what the header announces.
  virtual bool OnReply(const std::string& xmlText) = 0;
  // True once the receiver has every byte it expects.
  virtual bool IsComplete() = 0;
  // True when it can take the payload; false ends the command with failure and closes the
  // connection (the payload it will not read would be taken for the next reply).
  virtual bool IsReady() = 0;
  // Called once when the transfer stopped before IsComplete became true; the command then fails.
  virtual void Finish() = 0;
};
