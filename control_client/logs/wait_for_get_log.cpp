#include "control_client/logs/wait_for_get_log.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "control_client/connection/custom_command_receiver.h"
#include "control_client/facade/command_exchange.h"
#include "control_client/facade/facade.h"
#include "control_client/logs/dialog_realtime.h"
#include "control_client/logs/local_log_names.h"
#include "control_client/response.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"

namespace {

constexpr int kChunkBytes = 25600;
constexpr int kChunkTimeoutSeconds = 3;  // while bytes are still owed
constexpr int kTailTimeoutSeconds = 1;   // once all announced bytes arrived

int Percent(uint64_t received, uint64_t total) {
  return static_cast<int>(std::min<uint64_t>(received * 100 / total, 99));
}

// Takes the reply's header and the log bytes that came with it, and no more: the rest is read
// chunk by chunk. The header's empty line ends this first receive, so a log that does not end
// with an empty line of its own does not hold it for the whole reply time-out.
class FirstPiece final : public ICustomCommandReceiver {
 public:
  bool OnData(const std::uint8_t* bytes, std::size_t count) override {
    piece.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  bool OnReply(const std::string&) override {
    replied = true;
    return true;
  }
  bool IsComplete() override { return replied; }
  bool IsReady() override { return true; }
  void Finish() override {}

  std::string piece;
  bool replied = false;
};

}  // namespace

CLVWaitForGetLog::CLVWaitForGetLog(const HostID& host, IDialogRealtime* callback,
                                   std::string logsFolder)
    : WaitWorker(callback), host_(host), logsFolder_(std::move(logsFolder)) {}

void CLVWaitForGetLog::SetDialogReady(bool ready, int value) {
  std::lock_guard<std::mutex> hold(lock_);
  dialogReady_ = ready;
  dialogValue_ = value;
}

std::string CLVWaitForGetLog::LocalPath() const {
  return logs::DownloadedLogPath(logsFolder_, host_).value_or("");
}

void CLVWaitForGetLog::Run() {
  CLVResponse reply(LumivaneFacade::CurrentProfile());
  FirstPiece firstPiece;
  const int sent = LumivaneFacade::Exchange(host_, &reply, LumivaneFacade::Command{"getlog"}, 0,
                                            LumivaneFacade::Carried::kConsoleOnly, &firstPiece);
  if (sent != LumivaneFacade::kResponseOk || !reply.IsOK()) return Report(-1, kWaitFailed);
  uint64_t total = 0;
  if (const std::string size = reply.GetParam("LogSize"); !size.empty()) {
    total = std::strtoull(size.c_str(), nullptr, 10);
    Report(1, kWaitRunning);
  }
  const std::string& first = firstPiece.piece;
  reply.Reset();
  uint64_t received = 0;
  if (received < total) {
    const std::string path = LocalPath();
    if (path.empty() || os::MakeFolders(logsFolder_) != os::kErrorSuccess) {
      return Report(-1, kWaitFailed);
    }
    os::File file;
    if (file.Open(path, os::kAccessReadWrite, os::kShareNone,
                  os::FileDisposition::kCreateAlways) != os::kErrorSuccess) {
      return Report(-1, kWaitFailed);
    }
    auto append = [&](const void* bytes, std::size_t count) {
      if (file.WriteAt(received, bytes, count) != os::kErrorSuccess) return false;
      received += count;
      Report(Percent(received, total), kWaitRunning);
      return true;
    };
    if (!first.empty() && !append(first.data(), first.size())) return Report(-1, kWaitFailed);
    std::vector<std::uint8_t> buffer(kChunkBytes);
    for (;;) {
      int length = kChunkBytes;
      const int timeout = received < total ? kChunkTimeoutSeconds : kTailTimeoutSeconds;
      if (LumivaneFacade::ReceiveRaw(host_, buffer.data(), &length, timeout, 0) !=
              LumivaneFacade::kResponseOk ||
          length <= 0) {
        break;
      }
      if (!append(buffer.data(), static_cast<std::size_t>(length))) break;
      if (CancelRequested()) return Report(-1, kWaitCancelled);
    }
  }
  if (received >= total) return Report(100, kWaitCompleted);
  Report(-1, kWaitFailed);
}
