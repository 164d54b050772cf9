#pragma once

// An IPv4 address control: four fields of 0 to 255.

#include <cstdint>
#include <string>

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control. The address as a number has the first field in its highest byte. A
// field the user changes reports nm::kIpFieldChanged (NotifyIpAddress) when the user leaves it,
// every text change reports cmd::kEditChange, and the focus leaving the control (not moving
// between its fields) reports cmd::kEditKillFocus.
class IpAddress : public Control {
 public:
  IpAddress() = default;

  // Fills `address`; returns how many fields are not blank (blank fields count as 0).
  int GetAddress(uint32_t& address) const;
  void SetAddress(uint32_t address);
  void ClearAddress();
  bool IsBlank() const;
  // Limits one field (0..3) to [low, high]; false for a bad field.
  bool SetFieldRange(int field, int low, int high);
  void SetFieldFocus(int field);
  // The field's value, -1 when blank.
  int GetField(int field) const;

  // "a.b.c.d", blank fields as 0; SetText parses the same form (missing fields blank).
  std::string GetText() const override;
  void SetText(std::string_view text) override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "SysIPAddress32"; }

 private:
  void FieldEdited(int field);
  int low_[4] = {0, 0, 0, 0};
  int high_[4] = {255, 255, 255, 255};
};

}  // namespace ui
