#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/memory/shared_ptr.h"

// The value kind of an action property, by which the action page chooses its editor.
using ServerEventRuleActionPropertyType = int32_t;
inline constexpr ServerEventRuleActionPropertyType kPropertyKindText = 0;
inline constexpr ServerEventRuleActionPropertyType kPropertyKindSmtpHost = 1;
inline constexpr ServerEventRuleActionPropertyType kPropertyKindServerFile = 3;
inline constexpr ServerEventRuleActionPropertyType kPropertyKindSubject = 4;
inline constexpr ServerEventRuleActionPropertyType kPropertyKindPort = 5;
inline constexpr ServerEventRuleActionPropertyType kPropertyKindMailAddress = 6;
inline constexpr ServerEventRuleActionPropertyType kPropertyKindYesNo = 7;
inline constexpr ServerEventRuleActionPropertyType kPropertyKindSecret = 9;

// One property of an action kind: its name (also its parameter name on the wire), its caption
// (a message key when `captionIsKey`, else the text itself), its value kind and the properties
// listed under it. A value; never changed once made.
class ServerEventRuleActionPropertyDescriptor {
 public:
  using Children = std::vector<SharedPtr<ServerEventRuleActionPropertyDescriptor>>;

  ServerEventRuleActionPropertyDescriptor(std::string name, std::string caption, bool captionIsKey,
                                          ServerEventRuleActionPropertyType kind)
      : name_(std::move(name)), caption_(std::move(caption)), captionIsKey_(captionIsKey),
        kind_(kind), children_(new Children()) {}
  virtual ~ServerEventRuleActionPropertyDescriptor() = default;

  const std::string& GetName() const { return name_; }
  const std::string& GetCaption() const { return caption_; }
  bool IsCaptionKey() const { return captionIsKey_; }
  ServerEventRuleActionPropertyType GetValueType() const { return kind_; }
  SharedPtr<Children> GetChildren() const { return children_; }

 private:
  std::string name_;
  std::string caption_;
  bool captionIsKey_;
  ServerEventRuleActionPropertyType kind_;
  SharedPtr<Children> children_;
};

using ServerEventRuleActionPropertyDescriptors =
    std::vector<SharedPtr<ServerEventRuleActionPropertyDescriptor>>;
