#include "control_client/logs/server_logs_receiver.h"

#include <utility>

#include "control_client/logs/logs_info.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/xml_error.h"
#include "platform/os/file_system.h"

ServerLogsReceiver::ServerLogsReceiver(const HostID& host, SharedPtr<LVLog> log, bool flag,
                                       std::string logsFolder, logs::LogKind kind)
    : host_(host), log_(log), flag_(flag), logsFolder_(std::move(logsFolder)), kind_(kind) {}

ServerLogsReceiver::~ServerLogsReceiver() = default;

bool ServerLogsReceiver::OnReply(const std::string& xmlText) {
  if (log_.Get() == nullptr) return false;
  // Only what this reply announces is awaited: a reply without a length brings nothing.
  log_->length = 0;
  if (!xmlText.empty()) {
    try {
      xml::XmlDocument document;
      document.Create();
      if (document.LoadXml(xmlText)) {
        const xml::XmlElement root = document.GetRoot();
        const xml::XmlElement response =
            root.IsValid() && root.GetName() == "response" ? root : root.GetChild("response");
        if (response.IsValid()) {
          const xml::XmlNodeList logs = response.GetChildren("log");
          log_->Load(logs.GetCount() > 0 ? logs.GetItem(0) : response);
        }
      }
    } catch (const xml::XmlError&) {
      // A header that cannot be read announces nothing.
    }
  }
  headerSeen_ = true;
  remaining_ = total_ = log_->length;
  if (total_ == 0) completed_ = true;
  return true;
}

bool ServerLogsReceiver::IsReady() {
  if (log_.Get() == nullptr) return false;
  const auto path = logs::LocalLogPath(logsFolder_, host_, kind_, log_->fileName);
  if (!path) {
    refused_ = true;
    return true;  // read to its end and dropped, so the connection stays in step
  }
  // A copy that cannot be made still has its payload read to its end and dropped: a command
  // failed before its payload would leave that payload to be taken as the next command's reply.
  if (os::MakeFolders(logsFolder_) != os::kErrorSuccess) {
    failed_ = true;
    return true;
  }
  localPath_ = *path;
  os::DiskSpace space;
  if (os::QueryDiskSpace(logsFolder_, &space) == os::kErrorSuccess && space.free_to_caller < log_->length) {
    log_->notEnoughSpace = true;
  }
  // A copy to be replaced is emptied only when the new bytes will be written to it.
  const bool empty = replace_ && !log_->notEnoughSpace;
  if (file_.Open(localPath_, os::kAccessReadWrite, os::kShareRead | os::kShareWrite,
                 empty ? os::FileDisposition::kCreateAlways : os::FileDisposition::kOpenAlways) !=
          os::kErrorSuccess ||
      file_.Size(&end_) != os::kErrorSuccess) {
    file_.Close();
    failed_ = true;
  }
  return true;
}

bool ServerLogsReceiver::OnData(const std::uint8_t* bytes, std::size_t count) {
  if (completed_) return true;
  const bool last = remaining_ <= count;
  const std::size_t owed = last ? static_cast<std::size_t>(remaining_) : count;
  remaining_ -= owed;
  const bool writing = file_.IsOpen() && !failed_ && !log_->notEnoughSpace;
  if (writing) {
    if (file_.WriteAt(end_, bytes, owed) == os::kErrorSuccess) {
      end_ += owed;
    } else {
      failed_ = true;
    }
  }
  if (last) {
    completed_ = true;
    Finish();
    return true;
  }
  if (progress_ && total_ > 0) progress_(static_cast<int>(100 - remaining_ * 100 / total_));
  return true;
}

std::uint64_t ServerLogsReceiver::CopySize() const {
  if (log_.Get() == nullptr) return 0;
  const auto path = logs::LocalLogPath(logsFolder_, host_, kind_, log_->fileName);
  os::FileInfo info;
  if (!path || os::QueryFileInfo(*path, &info) != os::kErrorSuccess || info.directory) return 0;
  return info.size;
}

void ServerLogsReceiver::Finish() {
  // A copy that missed bytes (a write failed, or the payload stopped short) is no download:
  // the entry keeps no local path.
  if (completed_ && headerSeen_ && !refused_ && !failed_ && !localPath_.empty()) {
    log_->localPath = localPath_;
    // A reply's size counts the bytes it brought; the server's file holds the whole copy.
    if (log_->size < end_) log_->size = end_;
  }
  file_.Close();
}

SharedPtr<ServerLogsReceiver> CreateServerLogsReceiver(const HostID& host, SharedPtr<LVLog> log,
                                                       bool flag, std::string logsFolder) {
  return SharedPtr<ServerLogsReceiver>(new ServerLogsReceiver(
      host, log, flag, std::move(logsFolder), logs::LogKind::kService));
}
