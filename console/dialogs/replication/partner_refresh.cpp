#include "console/dialogs/replication/partner_refresh.h"

#include <atomic>
#include <mutex>

#include "console/controller/operations/partners/device_info_document.h"
#include "console/services/log_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/window.h"

// What the thread shares with its owner; the thread holds it too, so a thread left running
// after the stop's limit still has it.
struct PartnerRefreshState {
  explicit PartnerRefreshState(const HostID& host) : server(host) {}

  const HostID server;
  std::atomic<bool> stop{false};
  std::atomic<bool> pause{false};
  os::Event wake{os::EventReset::kManual, false};  // set by the stop: ends the pause at once
  os::Event refreshed{os::EventReset::kAuto, false};
  mutable std::mutex lock;  // guards deviceId and busy
  std::string deviceId;
  bool busy = false;  // a command of the thread is on the wire
  ui::WindowHandle window = 0;
  uint32_t message = 0;
};

namespace {

// Sends one command, the stop able to abort its receive; the facade's result.
template <class Send>
int Exchange(PartnerRefreshState& shared, Send send) {
  {
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.busy = true;
  }
  const int sent = send();
  std::lock_guard<std::mutex> guard(shared.lock);
  shared.busy = false;
  return sent;
}

// Hands `reply` to the window on the UI thread, unless the refresh is stopping.
void HandOver(PartnerRefreshState& shared, PartnerRefreshReply reply) {
  if (shared.stop) return;
  ui::PostToUiThread([window = shared.window, message = shared.message, reply = std::move(reply)]() mutable {
    ui::Window::Send(window, message, 0, reinterpret_cast<intptr_t>(&reply));
  });
}

// One poll; false when the server was lost (handed over) or the refresh is stopping.
bool Poll(PartnerRefreshState& shared) {
  std::string id;
  {
    std::lock_guard<std::mutex> guard(shared.lock);
    id = shared.deviceId;
  }
  if (id.empty()) return true;
  CLVResponse reply;
  reply.SetResultKey("xml");
  const int sent = Exchange(shared, [&] { return LumivaneFacade::GetDeviceInfoInXML(shared.server, &reply, id, 0); });
  if (shared.stop) return false;
  if (sent == LumivaneFacade::kResponseFailed) {
    HandOver(shared, {true, {}, {}});
    return false;
  }
  PartnerRefreshReply refreshed{false, reply.GetXmlText(), {}};
  const DeviceInfoDocument document = ReadDeviceInfoDocument(refreshed.deviceInfo);
  if (!document.partners.empty()) {
    Exchange(shared, [&] {
      refreshed.controlInterfaces = FetchPartnerControlInterfaces(shared.server, id, document.partners.size());
      return 0;
    });
  }
  if (shared.stop) return false;
  HandOver(shared, std::move(refreshed));
  return true;
}

uint32_t RunRefresh(const std::shared_ptr<PartnerRefreshState>& shared) {
  while (!shared->stop) {
    if (!shared->pause && !Poll(*shared)) break;
    os::WaitForOne(shared->wake, PartnerRefresh::kPollMs);
  }
  return 0;
}

}  // namespace

PartnerRefresh::PartnerRefresh(const HostID& server) : shared_(std::make_shared<PartnerRefreshState>(server)) {}

PartnerRefresh::~PartnerRefresh() { Stop(); }

bool PartnerRefresh::Start(ui::WindowHandle window, uint32_t message) {
  if (thread_ != nullptr) return true;
  shared_->window = window;
  shared_->message = message;
  auto thread = std::make_unique<os::Thread>();
  if (thread->Start([shared = shared_] { return RunRefresh(shared); },
                    os::ThreadOptions{"replication refresh", 0}) != os::kErrorSuccess) {
    GetLogManager().LogError(0, "%s", "ReplicationManagerDialog>>Failed to start background refresh thread!");
    return false;
  }
  thread_ = std::move(thread);
  return true;
}

bool PartnerRefresh::IsRunning() const { return thread_ != nullptr && thread_->IsRunning(); }

void PartnerRefresh::Stop() {
  if (thread_ == nullptr) return;
  shared_->stop = true;
  shared_->wake.Set();
  bool aborted = false;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (shared_->busy) LumivaneFacade::AbortReceive(shared_->server, 0);
    aborted = shared_->busy;
  }
  if (thread_->Join(kStopLimitMs) != os::kWaitObject0) {
    GetLogManager().LogError(0, "%s", "ReplicationManagerDialog>>Failed to stop background refresh thread!");
  } else if (aborted) {
    // The command may have ended just before the abort came: the abort is no one else's to end.
    LumivaneFacade::WithdrawAbort(shared_->server, 0);
  }
  thread_.reset();
}

void PartnerRefresh::SetPaused(bool paused) { shared_->pause = paused; }
bool PartnerRefresh::IsPaused() const { return shared_->pause; }

std::string PartnerRefresh::GetDeviceId() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->deviceId;
}

void PartnerRefresh::SetDeviceId(const std::string& id) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->deviceId = id;
}

os::Event& PartnerRefresh::refreshed() { return shared_->refreshed; }
