/*
 * Turns a mirrored device's information reply into its list of partner nodes, and builds the
 * control address under which a partner's server is reached.
 */
#include "console/controller/operations/partners/partner_nodes.h"

#include "console/controller/operations/partners/device_info_document.h"
#include "foundation/values/text_compare.h"

std::optional<std::vector<PartnerNode>> ReadPartnerNodes(const std::string& replyXml) {
  const DeviceInfoDocument document = ReadDeviceInfoDocument(replyXml);
  // No value means an unusable reply; a mirrored device without partners gives an empty list.
  if (document.form != DeviceInfoDocument::Form::kMirrored) return std::nullopt;
  std::vector<PartnerNode> partners;
  for (const DeviceInfoNode& node : document.partners) {
    partners.push_back({node.Property("host_name"), node.Property("target_name"),
                        EqualsIgnoringCase(node.Property("is_exist_sync_valid_connection"), "yes")});
  }
  return partners;
}

HostID PartnerServer(const std::string& hostName) { return HostID(hostName, "3261"); }
