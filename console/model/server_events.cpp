#include "console/model/server_events.h"

#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

bool ServerEvents::Load(const HostID& host) {
  CLVResponse response;
  if (LumivaneFacade::GetEvents(host, &response) != 0 || !response.IsOK()) return false;
  eventsReply_ = response.GetXmlText();
  loadState_ = 1;
  return true;
}
