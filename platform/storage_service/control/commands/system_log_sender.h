// The records that the event rules of kind "eventlog" add to the system log: one datagram each
// to the system log's unix socket (a setting of the service, /dev/log by default) in the form
// the C library's own calls write there: "<PRI>Mmm dd hh:mm:ss program[pid]: text", facility
// daemon, the event's severity as the record's.
//
// A send never blocks the event's thread: a socket that is missing, or full because its reader
// does not read, loses the record. The log says so once when records begin to be lost and once
// with their count when the socket takes them again, never one line per record. Safe from any
// thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace ssc {
class LoggerObject;
}

namespace storage_service::control {

inline constexpr char kDefaultSystemLogSocket[] = "/dev/log";

class SystemLogSender {
 public:
  SystemLogSender(ssc::LoggerObject* log, std::string socket_path, std::string program);
  ~SystemLogSender();
  SystemLogSender(const SystemLogSender&) = delete;
  SystemLogSender& operator=(const SystemLogSender&) = delete;

  // Sends the record of an event of `severity` (1 information, 2 warning, 3 error) with `text`,
  // its control characters made blanks and cut to what a system log keeps of one record.
  void Send(std::uint32_t severity, std::string_view text);

  // The record Send would write at Unix seconds `now` (local time), without sending it.
  std::string Record(std::uint32_t severity, std::string_view text, long long now) const;

 private:
  ssc::LoggerObject* const log_;
  const std::string socket_path_;
  const std::string program_;
  std::mutex lock_;
  int socket_ = -1;             // guarded by lock_
  bool losing_ = false;         // guarded by lock_: the last record was lost
  std::uint64_t lost_ = 0;      // guarded by lock_: records lost since then
};

}  // namespace storage_service::control
