#pragma once

#include <string>
#include <vector>

#include "console/model/events/rules/server_event_rule_action_type_descriptor.h"
#include "foundation/memory/shared_ptr.h"

// The action kinds one server describes (its answer to "getListNotificationTypes"), by type
// name in the order of the reply. Owned by the server's Connection and shared with the custom
// plug-ins made from it, which see each reload. User-interface thread; no lock.
class ServerEventRuleActionsStorage {
 public:
  virtual ~ServerEventRuleActionsStorage() = default;

  // Replaces the kinds with those of the reply body; a body that is not XML or has no
  // "response" leaves none. A later kind of a name replaces the earlier one in its place.
  void Load(const std::string& replyBody);
  // The kind of that name (exact comparison); empty when the server did not describe it.
  SharedPtr<ServerEventRuleActionTypeDescriptor> GetTypeDescriptor(const std::string& name) const;
  // Empties `names`, then adds every kind's type name.
  void GetTypeNames(std::vector<std::string>& names) const;

 private:
  std::vector<SharedPtr<ServerEventRuleActionTypeDescriptor>> types_;
};
