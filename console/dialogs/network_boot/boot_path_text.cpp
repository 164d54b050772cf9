/*
 * Builds the text for a node's boot path by climbing from the node towards the document's root
 * until an element with a target is found. The target's alias comes from the server's connection,
 * and without one the bare name is shown.
 */
#include "console/dialogs/network_boot/boot_path_text.h"

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/services/localization/localization_manager.h"

bool HasOwnBootPath(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  // Only presence counts: an attribute with an empty value still passes.
  for (const char* attribute : {"interface", "port", "proto", "target", "lun"}) {
    if (!element.HasAttribute(attribute)) return false;
  }
  return true;
}

std::string FormatBootPath(const SharedPtr<SnapinItem>& server, const std::string& targetName, bool own) {
  if (!own) {
    return "<" + GetLocalizationManager().GetText("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_BOOT_PATH_INHERITED") + ">(" +
           targetName + ")";
  }
  // Each step tolerates an empty pointer, so a missing server, connection or target ends in the
  // plain name.
  const SharedPtr<Connection> connection = server.Get() != nullptr ? server->GetConnection() : SharedPtr<Connection>();
  const SharedPtr<Target> target = connection.Get() != nullptr ? connection->FindTarget(targetName) : SharedPtr<Target>();
  if (target.Get() == nullptr) return targetName;
  return target->GetAlias() + " (" + targetName + ")";
}

std::string BootPathText(const SharedPtr<SnapinItem>& server, const xml::XmlElement& element, bool own) {
  if (element.IsValid() && element.HasAttribute("target")) {
    return FormatBootPath(server, element.GetAttribute("target", ""), own);
  }
  // The configuration element ends the climb, but only after its own target was looked at above.
  if (element.IsValid() && element.GetName() != "configuration") {
    // Whatever an ancestor supplies is inherited from this node's view, hence false whatever the
    // caller passed.
    return BootPathText(server, element.GetChild(".."), false);
  }
  return GetLocalizationManager().GetText("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_DEFAULT_VALUE");
}
