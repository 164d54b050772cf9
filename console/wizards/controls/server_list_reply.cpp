/*
 * Sends one list command and keeps the root of its reply. The element is set only after the last
 * check, so every earlier return leaves the object invalid.
 */
#include "console/wizards/controls/server_list_reply.h"

#include "console/controller/console_front_controller.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"

ServerListReply::ServerListReply(const HostID& server, const LVCommandBuilder& command) {
  CLVResponse reply;
  if (LumivaneFacade::SendCommandOnChannel(server, &reply, command.GetXml(), 0) != 0) {
    // Without a front controller the failure shows only as an invalid response.
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    return;
  }
  if (!reply.IsOK()) return;
  document_.Create();
  if (!document_.LoadXml(reply.GetXmlText())) return;
  const xml::XmlElement root = document_.GetRoot();
  if (root.IsValid() && root.GetName() == "response") response_ = root;
}
