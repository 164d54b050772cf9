/*
 * Turns an event into one syslog line and hands it to a local datagram socket, counting what could
 * not be delivered. Send builds the line through Record before taking the lock, so the lock covers
 * just the socket and the loss state. Each failure ends up as a reason in `why`, and whether that
 * is empty decides if a run of losses starts, goes on or ends.
 */
#include "platform/storage_service/control/commands/system_log_sender.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace storage_service::control {
namespace {

constexpr char kSource[] = "system log";
// What system logs keep of one record at least; an event's text is far shorter.
constexpr std::size_t kLongestText = 8 * 1024;
constexpr int kFacilityDaemon = 3;

int SyslogSeverity(std::uint32_t severity) {
  switch (severity) {
    case 1: return 6;  // informational
    case 2: return 4;  // warning
    case 3: return 3;  // error
    default: return 5;  // notice
  }
}

}  // namespace

SystemLogSender::SystemLogSender(ssc::LoggerObject* log, std::string socket_path, std::string program)
    : log_(log), socket_path_(std::move(socket_path)), program_(std::move(program)) {}

SystemLogSender::~SystemLogSender() {
  if (socket_ >= 0) ::close(socket_);
}

std::string SystemLogSender::Record(std::uint32_t severity, std::string_view text, long long now) const {
  const std::time_t seconds = static_cast<std::time_t>(now);
  std::tm local{};
  // The reentrant form matters: threads may be in Record at once, and localtime would share one
  // static buffer.
  localtime_r(&seconds, &local);
  // The month's English name whatever the process's locale: the log's readers parse it.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon], local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);
  // The number in front is facility times 8 plus severity: a warning (2) maps to 4, giving 3 * 8 +
  // 4, "<28>".
  std::string record = "<" + std::to_string(kFacilityDaemon * 8 + SyslogSeverity(severity)) + ">" + stamp + " " +
                       program_ + "[" + std::to_string(::getpid()) + "]: ";
  if (text.size() > kLongestText) {
    // Steps back over UTF-8 continuation bytes so the cut never splits a character: one filling
    // bytes 8190 to 8192 is dropped whole, with the cut at 8190.
    std::size_t cut = kLongestText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut);
  }
  // The unsigned type keeps UTF-8 bytes from 0x80 up from counting as negative and being blanked.
  for (unsigned char c : text) record += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
  return record;
}

void SystemLogSender::Send(std::uint32_t severity, std::string_view text) {
  const std::string record = Record(severity, text, os::ToUnixSeconds(os::CurrentClock().UtcNow()));
  const std::lock_guard<std::mutex> hold(lock_);
  std::string why;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path of exactly the field's size is refused too, as the copy below includes the terminating
  // zero.
  if (socket_path_.size() >= sizeof address.sun_path) {
    why = "the socket's path is too long";
  } else {
    std::memcpy(address.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
    // Opened on the first send and left unconnected; every sendto names the path, so a reader that
    // recreates its socket is reached again.
    if (socket_ < 0) socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
      why = std::strerror(errno);
    } else if (::sendto(socket_, record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
      why = errno == EAGAIN ? std::string("its reader takes no more now") : std::strerror(errno);
    }
  }
  if (why.empty()) {
    if (losing_) {
      ssc::WriteLog(log_, ssc::kLogAlways, kLogCategoryService, kSource,
                    "the system log '%s' takes records again; %llu were lost", socket_path_.c_str(),
                    static_cast<unsigned long long>(lost_));
    }
    losing_ = false;
    lost_ = 0;
    return;
  }
  // Tested before the flag is set, so three failures in a row log once and leave the count at 3.
  if (!losing_) {
    ssc::WriteLog(log_, ssc::kLogAlways, kLogCategoryService, kSource,
                  "the system log '%s' takes no records, they are lost until it does: %s", socket_path_.c_str(),
                  why.c_str());
  }
  losing_ = true;
  ++lost_;
}

}  // namespace storage_service::control
