#pragma once

#include <cstdint>
#include <string>

// One server event as the console shows it: the finished message in the current language, the
// time for display ("8.08.2016 18:15:08"), the severity the server sent (1 information,
// 2 warning, 3 error), the server's running number (UID) and the event code. A new descriptor
// holds empty texts and zeros. A plain value, filled by the events reader.
class ServerEventDescriptor {
 public:
  virtual ~ServerEventDescriptor() = default;

  const std::string& GetMessage() const { return message_; }
  const std::string& GetTime() const { return time_; }
  uint8_t GetSeverity() const { return severity_; }
  uint32_t GetUID() const { return uid_; }
  uint32_t GetCode() const { return code_; }

  void Clear();
  // True while no event was read into it (UID 0).
  bool IsEmpty() const { return uid_ == 0; }

 private:
  friend class ServerEventsReceiver;

  std::string message_;
  std::string time_;
  uint8_t severity_ = 0;
  uint32_t uid_ = 0;
  uint32_t code_ = 0;
};
