#pragma once

#include <string>

#include "console/model/events/rules/server_event_rule_action_plugin.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class ServerEventRuleActionsStorage;

// What an event rule does: a type name ("smtp", "eventlog", "textfile" or a kind the server
// describes) with the plug-in that holds its settings, and the server's actions storage that
// custom kinds read. User-interface thread.
class ServerEventRuleAction : public ISerializable {
 public:
  ServerEventRuleAction() = default;
  explicit ServerEventRuleAction(SharedPtr<ServerEventRuleActionsStorage> storage)
      : storage_(storage) {}
  ServerEventRuleAction(std::string type, SharedPtr<ServerEventRuleActionsStorage> storage);
  ~ServerEventRuleAction() override = default;

  bool Save(const xml::XmlElement&) const override { return true; }
  // Takes the type from "type" and lets the plug-in of that type read the element; an empty
  // element changes nothing.
  bool Load(const xml::XmlElement& element) override;
  // The same type and storage with a copy of the plug-in; the caller owns it.
  ServerEventRuleAction* Clone() const;

  const std::string& GetType() const { return type_; }
  SharedPtr<ServerEventRuleActionPlugin> GetPlugin() const { return plugin_; }
  SharedPtr<ServerEventRuleActionsStorage> GetStorage() const { return storage_; }
  bool IsValid() const { return !type_.empty() && plugin_.Get() != nullptr; }

  // "smtp", "eventlog" and "textfile" (any case) give their kinds, any other non-empty name a
  // custom plug-in of that type with `storage`; the empty name gives none.
  static SharedPtr<ServerEventRuleActionPlugin> CreatePlugin(
      const std::string& type, const SharedPtr<ServerEventRuleActionsStorage>& storage);
  // Empties `descriptors`, then adds those of the kind `type` in display order (a custom kind's
  // from this action's storage).
  void GetPropertyDescriptors(const std::string& type,
                              ServerEventRuleActionPropertyDescriptors& descriptors) const;

 private:
  std::string type_;
  SharedPtr<ServerEventRuleActionPlugin> plugin_;
  SharedPtr<ServerEventRuleActionsStorage> storage_;
};
