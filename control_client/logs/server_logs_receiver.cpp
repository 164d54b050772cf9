#include "control_client/logs/server_logs_receiver.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "control_client/logs/logs_info.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/xml_error.h"
#include "platform/os/file_system.h"

ServerLogsReceiver::ServerLogsReceiver(const HostID& host, SharedPtr<LVLog> log, bool flag,
                                       std::string logsFolder, logs::LogKind kind)
    : host_(host), log_(log), flag_(flag), logsFolder_(std::move(logsFolder)), kind_(kind) {}

ServerLogsReceiver::~ServerLogsReceiver() = default;

bool ServerLogsReceiver::OnReply(const std::string& xmlText) {
  try {
    xml::XmlDocument document;
    document.Create();
    if (!document.LoadXml(xmlText)) return false;
    std::string size;
    if (document.GetRoot().GetChildText("LogSize", size)) {
      expected_ = std::strtoull(size.c_str(), nullptr, 10);
    }
  } catch (const xml::XmlError&) {
    return false;
  }
  if (log_.Get() != nullptr && log_->length == 0) log_->length = expected_;
  return true;
}

bool ServerLogsReceiver::IsReady() {
  if (log_.Get() == nullptr) return false;
  const auto path = logs::LocalLogPath(logsFolder_, host_, kind_, log_->fileName);
  if (!path || os::MakeFolders(logsFolder_) != os::kErrorSuccess) return false;
  os::DiskSpace space;
  log_->notEnoughSpace = os::QueryDiskSpace(logsFolder_, &space) == os::kErrorSuccess &&
                         space.free_to_caller < expected_;
  if (log_->notEnoughSpace) return true;  // the payload is read and dropped
  if (file_.Open(*path, os::kAccessReadWrite, os::kShareRead, os::FileDisposition::kCreateAlways) !=
      os::kErrorSuccess) {
    return false;
  }
  log_->localPath = *path;
  return true;
}

bool ServerLogsReceiver::OnData(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t owed = static_cast<std::size_t>(std::min<std::uint64_t>(count, expected_ - received_));
  if (!log_->notEnoughSpace && file_.IsOpen() &&
      file_.WriteAt(received_, bytes, owed) != os::kErrorSuccess) {
    return false;
  }
  received_ += owed;
  if (IsComplete()) file_.Close();
  return true;
}

SharedPtr<ServerLogsReceiver> CreateServerLogsReceiver(const HostID& host, SharedPtr<LVLog> log,
                                                       bool flag, std::string logsFolder) {
  return SharedPtr<ServerLogsReceiver>(new ServerLogsReceiver(
      host, log, flag, std::move(logsFolder), logs::LogKind::kService));
}
