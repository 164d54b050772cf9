#pragma once

#include "console/pages/storage/syntax_edit_ctrl_ex.h"
#include "console/services/localization/localizable.h"

// The log viewer the log pages embed: created without a horizontal scroll bar as child 2023, and
// re-created find dialog after a language change (same text, direction and options), so that
// the dialog's captions follow the language.
class LogViewCtrl : public CXTPSyntaxEditCtrlEx, public ILocalizable {
 public:
  static constexpr int kChildId = 2023;

  bool Create(ui::Window* parent);
  void Localize() override;
};
