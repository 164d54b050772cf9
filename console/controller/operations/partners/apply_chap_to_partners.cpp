// Hands a CHAP permission of a mirrored device's target to every partner node, taking it back
// from the partners already changed when one of them fails.
#include <optional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/partner_nodes.h"
#include "console/model/device.h"
#include "console/model/permission.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

bool ConsoleFrontController::ApplyChapToPartners(HostID server, const SharedPtr<Device>& device,
                                                 const Permission& permission, std::string& error) {
  if (device.Get() == nullptr) return false;
  CLVResponse reply;
  reply.SetResultKey("xml");
  if (LumivaneFacade::GetDeviceInfoInXML(server, &reply, device->GetDeviceId(), 0) != 0) {
    OnHostLoseConnection(server, true, 0);
    return false;
  }
  const std::optional<std::vector<PartnerNode>> partners = ReadPartnerNodes(reply.GetXmlText());
  if (!partners) {
    error = GetLocalizationManager().GetText("IDS_ERR_MSG_UNABLE_TO_GET_DEVICE_INFORMATION");
    return false;
  }
  for (std::size_t i = 0; i < partners->size(); ++i) {
    const PartnerNode& node = (*partners)[i];
    if (SetPartnerNodeChap(server, device, node.targetName, PartnerServer(node.hostName), error, permission)) {
      continue;
    }
    // The partners before the failing one are set back to no CHAP, in order; a failing undo
    // leaves the rest as they are. `error` keeps the failing partner's explanation.
    for (std::size_t j = 0; j < i; ++j) {
      const PartnerNode& done = (*partners)[j];
      std::string undoError;
      if (!ClearPartnerNodeChap(server, device, done.targetName, PartnerServer(done.hostName), undoError)) break;
    }
    return false;
  }
  return true;
}
