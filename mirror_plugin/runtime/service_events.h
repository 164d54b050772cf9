// The numbered events the plug-in reports to the storage service (its callback, request 3):
// the catalogue of event codes with their severity, argument count and message key, and the
// report itself. Safe from any thread.
#pragma once

#include <cstdint>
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

// Reports event `code` with the first argument_count of `texts` (missing or null ones as empty
// texts) in one zero-filled record of 24 + 8 x count bytes. 0 when the service took it; 87
// without a callback or for a code outside the catalogue, 8 without memory, else the
// callback's result.
uint32_t ReportServiceEvent(ssc::ServiceCallback callback, void* context, uint16_t code,
                            std::span<const char* const> texts);

}  // namespace duplane
