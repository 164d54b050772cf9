#include "console/dialogs/downloads/server_performance.h"

#include "console/dialogs/downloads/server_performance_receiver.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

ServerPerformance::ServerPerformance() : receiver_(new ServerPerformanceReceiver) {}

ServerPerformance::~ServerPerformance() = default;

IServerPerformanceReader* ServerPerformance::GetReader() const { return receiver_.Get(); }

bool ServerPerformance::Query(const HostID& host, const std::string& id, const std::string& begin,
                              const std::string& end, const std::string& type) {
  receiver_->Reset();
  CLVResponse response;
  if (LumivaneFacade::GetPerformance(host, &response, id, begin, end, type, receiver_.Get()) != 0) {
    return false;
  }
  return !receiver_->Refused() && response.IsSucceeded();
}
