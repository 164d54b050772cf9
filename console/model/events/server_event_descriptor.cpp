#include "console/model/events/server_event_descriptor.h"

void ServerEventDescriptor::Clear() {
  message_.clear();
  time_.clear();
  severity_ = 0;
  uid_ = 0;
  code_ = 0;
}
