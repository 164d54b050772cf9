/*
 * Asks one server for its events and leaves the answer in the receiver, which is emptied before
 * each request. Load makes the first query and settles the load state; later queries share one
 * sender that runs the command directly or through the installed host. That host pointer is shared
 * by all ServerEvents objects.
 */
#include "console/model/server_events.h"

#include <atomic>
#include <string>

#include "console/model/events/server_events_receiver.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace {

// Every event the server keeps.
constexpr char kAllEventsUid[] = "0xffffffff";

std::atomic<IServerEventsHost*> eventsHost{nullptr};

}  // namespace

void SetServerEventsHost(IServerEventsHost* host) { eventsHost.store(host); }

ServerEvents::ServerEvents() : receiver_(new ServerEventsReceiver) {}

ServerEvents::~ServerEvents() = default;

IServerEventsReader* ServerEvents::GetReader() const { return receiver_.Get(); }

bool ServerEvents::Load(const HostID& host) {
  receiver_->Reset();
  CLVResponse response;
  if (LumivaneFacade::GetEvents(host, &response, kAllEventsUid, receiver_.Get()) != 0) {
    return IsLoaded();
  }
  loadState_ = response.IsOK() ? 1 : 2;
  return IsLoaded();
}

bool ServerEvents::Query(const HostID& host, uint32_t firstEventUid, bool inBackground) {
  return Send(host, firstEventUid == 0 ? std::string() : std::to_string(firstEventUid), inBackground);
}

bool ServerEvents::QueryDay(const HostID& host, int32_t dayOffset, bool inBackground) {
  return Send(host, dayOffset == 0 ? std::string() : std::to_string(dayOffset), inBackground);
}

bool ServerEvents::Send(const HostID& host, const std::string& uid, bool inBackground) {
  receiver_->Reset();
  // Read once, so that the run and the loss report use the same host even if another is installed
  // meanwhile.
  IServerEventsHost* runner = eventsHost.load();
  // Starts as not sent, so a command that never ran cannot count as carried.
  int sent = 1;
  const HostID server = host;
  const SharedPtr<ServerEventsReceiver> receiver = receiver_;
  // The server, UID and receiver are captured by value but sent by reference, which holds only
  // because RunBehindWait returns after the command has ended.
  const auto command = [&sent, server, uid, receiver] {
    CLVResponse response;
    sent = LumivaneFacade::GetEvents(server, &response, uid, receiver.Get());
  };
  bool ran = true;
  if (inBackground && runner != nullptr) {
    ran = runner->RunBehindWait(command);
  } else {
    command();
  }
  const bool carried = ran && sent == 0;
  if (!carried && runner != nullptr) runner->ReportLostConnection(host);
  return carried;
}
