#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/dialog/dialog.h"

class ACLRule;

// Whether `text` holds a double quote, which bounds a value on the command line, or a control
// character: a rule's name or entry holding one is refused before the rule is sent, as the
// command carrying it never would be, and the rule typed in would be lost.
bool BreaksTheCommandLine(std::string_view text);

// The small modal dialog that enters or changes one entry of an access rule: an IP address, an
// IQN, a DNS name, a target name or an interface address, each with an input of its own and, for
// the names and interfaces, the server's suggestions. OK checks the entry against its kind and
// against the rule's entries of the same kind (without regard to case; the entry being changed
// does not count) and keeps the text as typed. An entry holding the server's group separator
// '|', a double quote or a control character is refused, so one entry never becomes several on the server. The
// rule is only read. UI thread.
class ACLRuleDescriptorDialog : public ui::Dialog, public ILocalizable {
 public:
  enum Kind { kIpAddress = 0, kIqn = 1, kDnsName = 2, kTargetName = 3, kInterfaceAddress = 4 };
  enum Mode { kAdd = 0, kModify = 1 };
  static constexpr int kLongestComboText = 256;

  ACLRuleDescriptorDialog(int kind, std::string text, const SharedPtr<ACLRule>& rule, int mode,
                          ui::Window* parent = nullptr);
  ~ACLRuleDescriptorDialog() override;

  void Localize() override;
  // Filled by the caller before the dialog runs.
  std::vector<std::string>& GetSuggestions() { return suggestions_; }
  // The entered text after OK; the starting text before. (GetText stays the window's title.)
  const std::string& GetEntryText() const { return text_; }
  // The input control of the dialog's kind, and what it holds now.
  int GetInputId() const;
  std::string GetEnteredText() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  // The first broken check's message key, or null when the entry may be taken.
  const char* Check(const std::string& entered) const;
  bool IsUnique(const std::string& entered) const;

  int kind_;
  int mode_;
  std::string text_;
  std::vector<std::string> suggestions_;
  SharedPtr<ACLRule> rule_;
};
