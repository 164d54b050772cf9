#pragma once

#include <string>
#include <vector>

#include "console/model/events/rules/server_event_rule_descriptor.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class ServerEventRuleActionsStorage;

// The event rules of one server in the order of its last "getEventActionsList" reply. Owned by
// the server's Connection and rebuilt wholesale; rules handed out earlier stay valid. User-
// interface thread; no lock.
class ServerEventRules : public ISerializable {
 public:
  ~ServerEventRules() override = default;

  bool Save(const xml::XmlElement&) const override { return true; }
  // Only empties the list: rules come from the server's reply.
  bool Load(const xml::XmlElement&) override {
    rules_.clear();
    return true;
  }
  // Rebuilds the list from the reply body; a body that is empty, not XML or without "response"
  // leaves it empty, and an "Action" without a type, a cookie or a severity is left out.
  void LoadFromReply(const std::string& replyBody,
                     const SharedPtr<ServerEventRuleActionsStorage>& storage);

  int32_t GetCount() const { return static_cast<int32_t>(rules_.size()); }
  // Empty outside the list.
  SharedPtr<ServerEventRuleDescriptor> GetRule(int32_t index) const {
    if (index < 0 || index >= GetCount()) return {};
    return rules_[static_cast<std::size_t>(index)];
  }

 private:
  std::vector<SharedPtr<ServerEventRuleDescriptor>> rules_;
};
