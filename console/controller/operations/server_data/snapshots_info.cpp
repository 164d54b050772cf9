// A device's snapshot forest for the snapshot manager; it is not kept in the model.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/reply_response.h"
#include "console/model/snapshot.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/xml/document.h"

namespace {

// Servers of one generation end their snapshot list at an attribute without a value, after
// which the text no longer parses; such a reply is read up to that point. A reply that parses
// whole is read whole, so an empty attribute of a server that writes them properly keeps every
// snapshot after it.
std::string ReadableReply(const std::string& body) {
  xml::XmlDocument document;
  if (ResponseOf(document, body).IsValid()) return body;
  const std::size_t cut = body.find("=\"\"");
  return cut == std::string::npos ? body : body.substr(0, cut);
}

}  // namespace

bool ConsoleFrontController::GetSnapshotsInfo(const HostID& server, const std::string& deviceId,
                                              const std::string& moduleId, SharedPtr<SnapShotsTree>& tree,
                                              bool systemSnapshots, bool internalSnapshots) {
  CLVResponse reply;
  const int result =
      LumivaneFacade::GetSnapshotsInfo(server, &reply, moduleId, deviceId, systemSnapshots, internalSnapshots, 0);
  if (!Delivered(server, result)) return false;
  if (reply.IsOK()) {
    tree.Reset(new SnapShotsTree());
    tree->Load(ReadableReply(reply.GetXmlText()));
  }
  return true;
}
