#include "console/plugins/mirror/old_partner_cleanup.h"

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/reply_response.h"
#include "console/model/target.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/node_list.h"

namespace GenericPluginExtensions::HA {
namespace {

bool Succeeded(int call, const CLVResponse& reply) { return call == 0 && reply.IsOK(); }

// The `idName` child of the last `record` child of the reply's "response" whose "TargetName"
// is `target` (case ignored); empty when none.
std::string LastIdOnTarget(const std::string& reply, const char* record, const char* idName,
                           const std::string& target) {
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply);
  std::string id;
  if (!response.IsValid()) return id;
  const xml::XmlNodeList records = response.GetChildren(record);
  for (int i = 0; i < records.GetCount(); ++i) {
    const xml::XmlElement item = records.GetItem(i);
    if (EqualsIgnoringCase(item.GetChildText("TargetName", ""), target)) id = item.GetChildText(idName, "");
  }
  return id;
}

bool RemoveWithForce(const HostID& server, const std::string& id) {
  CLVResponse reply;
  return Succeeded(LumivaneFacade::Remove(server, &reply, id, true), reply);
}

}  // namespace

void RemoveOldPartner(ConsoleFrontController& controller, const HostID& server, const std::string& user,
                      const std::string& password, const std::string& oldTarget, bool& removed) {
  if (oldTarget.empty()) return;
  const SharedPtr<Connection> known = GetConnectionsStorage().FindConnection(server);
  const bool loggedIn = known.Get() == nullptr || known->GetState() != 0;
  if (loggedIn) {
    CLVResponse reply;
    if (!Succeeded(LumivaneFacade::Login(server, &reply, user, password), reply)) return;
  }

  std::string targetId, deviceId;
  CLVResponse targets;
  if (Succeeded(LumivaneFacade::GetListTargets(server, &targets, 0), targets)) {
    targetId = LastIdOnTarget(targets.GetXmlText(), "Target", "TargetId", oldTarget);
  }
  CLVResponse devices;
  if (Succeeded(LumivaneFacade::GetListDevice(server, &devices, false, 0), devices)) {
    deviceId = LastIdOnTarget(devices.GetXmlText(), "Device", "DeviceId", oldTarget);
  }
  if (known.Get() != nullptr) controller.RemovePartnerConnectionRule(known, known->FindTarget(oldTarget));
  const bool targetGone = targetId.empty() || RemoveWithForce(server, targetId);
  if (targetGone && !deviceId.empty() && RemoveWithForce(server, deviceId)) removed = true;

  if (loggedIn) {
    CLVResponse reply;
    LumivaneFacade::Logoff(server, &reply);
  }
}

}  // namespace GenericPluginExtensions::HA
