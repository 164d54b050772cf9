#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/model/events/rules/server_event_rule_action_property_descriptor.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"
#include "platform/ui/images/image.h"

class ILanguageDataProvider;
class LVCommandBuilder;

// The settings of one kind of event-rule action: they are read from the server's rule list,
// shown and edited by property name, summarised as markup for the rules list and appended to
// the command that adds a rule. Owned by its ServerEventRuleAction; user-interface thread.
class ServerEventRuleActionPlugin : public ISerializable {
 public:
  ~ServerEventRuleActionPlugin() override = default;

  // Rules are never written as XML by the console.
  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads the settings from a rule's "Action" element; an empty element changes nothing.
  bool Load(const xml::XmlElement& element) override = 0;

  // Empties `names`, then adds the kind's property names in display order.
  virtual void GetPropertyNames(std::vector<std::string>& names) const = 0;
  // Empty for a name the kind lacks (and for the empty name).
  virtual SharedPtr<ServerEventRuleActionPropertyDescriptor> GetPropertyDescriptor(
      const std::string& name) const = 0;
  // Empty text for a name the kind lacks; setting one does nothing.
  virtual std::string GetPropertyValue(const std::string& name) const = 0;
  virtual void SetPropertyValue(const std::string& name, const std::string& value) = 0;
  // The settings are complete enough to send.
  virtual bool IsValid() const = 0;
  virtual bool IsDisplayNameKey() const = 0;
  virtual std::string GetDisplayName() const = 0;
  virtual int32_t GetIconId() const = 0;
  // The settings' summary in the report control's markup (every value escaped), empty unless
  // `detailed`; captions through `phrases`, or the console's texts when null.
  virtual void GetDescriptionMarkup(std::string& markup, const ILanguageDataProvider* phrases,
                                    bool detailed) const = 0;
  // The pixels that summary needs in a row of the rules list.
  virtual int32_t GetDescriptionHeight(bool detailed) const = 0;
  // Appends the settings as the command's parameters in the kind's order.
  virtual void AddCommandParams(LVCommandBuilder& command) const = 0;
  virtual std::string GetTypeName() const = 0;
  // A new plug-in of the same kind with the same settings; the caller owns it.
  virtual ServerEventRuleActionPlugin* Clone() const = 0;

 protected:
  // The text of `key` through `phrases`, or the console's texts when null.
  static std::string Translate(const ILanguageDataProvider* phrases, const std::string& key);
  // "<Bold>caption : </Bold> value" with the value escaped.
  static std::string BoldPair(const std::string& caption, const std::string& value);
};

// The property among `descriptors` whose name equals `name` ignoring case; empty otherwise.
SharedPtr<ServerEventRuleActionPropertyDescriptor> FindPropertyIgnoringCase(
    const ServerEventRuleActionPropertyDescriptors& descriptors, const std::string& name);

// The icon of an action kind at 16 pixels, shared with every list and box that shows kinds; a
// null picture when the console carries none. User-interface thread.
ui::Image LoadActionKindIcon(int32_t iconId);
