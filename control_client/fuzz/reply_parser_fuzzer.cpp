// Feeds arbitrary bytes to the reply parser, as a server (or anything posing as one) could send
// them: the first byte picks the profile and the command whose record rules apply, the rest is
// the reply text. Every reading operation of the reply runs on the result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control_client/response.h"

namespace {

constexpr std::string_view kCommands[] = {
    "",           "GetListDevice",      "add",           "getLumiPackContainer",
    "vtlListSlots", "GetListPermissions", "getACL",       "getListNotificationTypes",
    "GetListTargets", "getSnapshotsInfo", "getExpFeaturesList", "getEventActionsList",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const Profile profile = (selector & 0x80) != 0 ? Profile::kAutomation : Profile::kConsole;
  const std::string_view command = kCommands[(selector & 0x7F) % std::size(kCommands)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  CLVResponse reply(profile);
  reply.SetResultKey((selector & 0x40) != 0 ? "Result" : "");
  reply.SetAcceptedStatus((selector & 0x20) != 0 ? "Pending" : "");
  reply.SetChangeDetection(true);
  reply.Parse(text, command);
  reply.GetStatusMessage();
  reply.GetVsaStatusMessage();
  reply.LoadXml();
  reply.GetParamValue("Device.DeviceName");
  reply.Unload();
  reply.GetElement("Device");
  reply.ParseBuffer(text);
  reply.SetGreeting(text);
  return 0;
}
