#include "control_client/facade/socket_service_handle_holder.h"

#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"

namespace LumivaneFacade {

SocketServiceHandleHolder::~SocketServiceHandleHolder() {
  if (channel_ == 0 || host_.IsEmpty()) return;
  CLVResponse response(CurrentProfile());
  if (channel_ == CLVSocketsStorage::kServiceChannel) {
    Exit(host_, &response);
  } else {
    Logoff(host_, &response, channel_);
  }
}

}  // namespace LumivaneFacade
