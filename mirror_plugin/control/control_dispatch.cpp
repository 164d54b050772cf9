/*
 * Routes a control request to the code that answers it, first turning the console's forms into the
 * requests they stand for and running each through this same function again. What is no such form
 * gets the dispatcher's names, and its pairs are then scanned for three names that are answered
 * here with or without a device. The remaining requests go to the device's handlers or the
 * module's, depending on whether a device was given.
 */
#include <optional>
#include <string_view>
#include <vector>

#include "mirror_plugin/control/console_forms.h"
#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/control/interface_requests.h"
#include "mirror_plugin/control/request_aliases.h"
#include "mirror_plugin/control/request_state.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {

ssc::Status DispatchControlRequest(const ControlContext& context, CHADevice* device,
                                   const ssc::NameValuePair* pairs, uint32_t count, void* answer,
                                   uint32_t* length) {
  LogDetail(">> dev 0x" LV_POINTER, PointerValue(device));
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  // The console's forms that stand for other requests run as those, in order, until one fails.
  const std::optional<ConsoleForm> form = FromConsoleForm(pairs, count);
  if (form && !form->refusal.empty()) {
    RequestState refused;
    refused.Answer(form->refusedRequest.c_str(), form->refusal);
    return FinishSinglePair(refused, answer, length, *length);
  }
  if (form && !form->requests.empty()) {
    // Each run may leave its answer's length in `*length`, so the capacity given at entry is kept
    // and put back before the next run.
    const uint32_t capacity = *length;
    ssc::Status status = ssc::kStatusSuccess;
    for (const OwnedPairs& request : form->requests) {
      std::vector<ssc::NameValuePair> owned;
      // The pairs only point into the strings of `form`, which outlives the loop.
      for (const auto& [name, value] : request) owned.push_back({name.c_str(), value.c_str()});
      *length = capacity;
      status = DispatchControlRequest(context, device, owned.data(), static_cast<uint32_t>(owned.size()), answer,
                                      length);
      // A refusal comes back as a text with a success status, so the status alone would not stop
      // the sequence. The caller sees the answer of the last request run.
      const std::string_view answered(static_cast<const char*>(answer), answer != nullptr ? *length : 0);
      if (status != ssc::kStatusSuccess || answered.find("Failed") != std::string_view::npos) break;
    }
    return status;
  }
  // Every handler below reads the dispatcher's names, whatever a client called the request.
  const std::vector<ssc::NameValuePair> named = WithDispatcherNames(pairs, count);
  // `named` must live until the handlers return, since `pairs` now points into it.
  pairs = named.data();
  count = static_cast<uint32_t>(named.size());
  for (uint32_t i = 0; pairs != nullptr && i < count && pairs[i].name != nullptr; ++i) {
    const char* name = pairs[i].name;
    if (ssc::EqualsNoCase(name, "Autoconf")) {
      return SscPort_ControlRequestDuplaneAutoconf(pairs, count, answer, length);
    }
    if (ssc::EqualsNoCase(name, "GetOwnAndPartnersInterfaces")) {
      return SscPort_ControlRequestGetOwnAndPartnerInterfaces(device, answer, length);
    }
    if (ssc::EqualsNoCase(name, "GetOwnAndPartnersControlInterfaces")) {
      return SscPort_ControlRequestGetOwnAndPartnerControlInterfaces(device, answer, length);
    }
  }
  if (device != nullptr) return DeviceControlRequest(context, *device, pairs, count, answer, length);
  return ModuleControlRequest(context, pairs, count, answer, length);
}

}  // namespace duplane
