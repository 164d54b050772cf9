// The numbered events the plug-in reports to the storage service (its callback, request 3):
// the catalogue of event codes with their severity, argument count and message key, and the
// report itself. Safe from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {

struct ServiceEventRow {
  uint16_t code;
  uint8_t severity;        // 0 empty and test rows, 1 information, 2 warning, 3 error
  uint8_t argument_count;  // 0 to 4 texts
  const char* message_key;
};

// Every row, in catalogue order.
std::span<const ServiceEventRow> ServiceEventCatalogue();
// The first row of `code`, or null.
const ServiceEventRow* FindServiceEvent(uint16_t code);

// Reports event `code` with the first argument_count of `texts` (missing ones as empty texts).
// 0 when the service took it; -1 with errno EINVAL without a callback or for a code outside the
// catalogue, ENOMEM without memory, or the callback's error mapped to errno.
int ReportServiceEvent(ssc::ServiceCallback callback, void* context, uint16_t code,
                       std::initializer_list<const char*> texts);

}  // namespace duplane
