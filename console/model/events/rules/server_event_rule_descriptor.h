#pragma once

#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_filter.h"
#include "foundation/memory/shared_ptr.h"

// One event rule of a server: its filter and its action, either of which may be missing in a
// rule made empty. Shared between the server's rule list and its views.
class ServerEventRuleDescriptor {
 public:
  ServerEventRuleDescriptor() = default;
  ServerEventRuleDescriptor(SharedPtr<ServerEventRuleFilter> filter,
                            SharedPtr<ServerEventRuleAction> action)
      : filter_(filter), action_(action) {}
  virtual ~ServerEventRuleDescriptor() = default;

  SharedPtr<ServerEventRuleFilter> GetFilter() const { return filter_; }
  SharedPtr<ServerEventRuleAction> GetAction() const { return action_; }
  bool IsValid() const { return filter_.Get() != nullptr && action_.Get() != nullptr; }

 private:
  SharedPtr<ServerEventRuleFilter> filter_;
  SharedPtr<ServerEventRuleAction> action_;
};
