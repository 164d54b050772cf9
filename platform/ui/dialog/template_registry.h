#pragma once

// The registry of dialog templates by id, filled from template documents (resources of the
// programs) or in code, and changed by localisation.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/dialog/dialog_template.h"

namespace ui {

// The process's dialog templates. Thread-safe; Find returns a copy, so a template replaced or
// localised later does not change a dialog that is already built.
//
// Template documents are XML:
//   <dialogs>
//     <dialog id="170" width="253" height="38" font="MS Sans Serif" size="8" caption="..."
//             style="nocaption">
//       <control type="picture" id="2006" x="7" y="7" width="29" height="24"/>
//       <control type="static" id="1075" text="Action" x="36" y="7" width="216" height="24"/>
//       <control type="button" id="2" text="Cancel" x="203" y="17" width="50" height="14"
//                style="hidden"/>
//     </dialog>
//   </dialogs>
// Control style words: hidden disabled group tabstop default multiline readonly password number
// center right sort dropdownlist multiselect checkboxes noheader vertical border threestate
// timeformat notify etchedline autoticks setbuddyint gridlines fullrowselect. Dialog style
// words: nocaption thinborder noclosebox. Ids may be negative (16-bit ids written signed) and
// are kept as written. A dialog opens centred on its owner (or the screen).
class DialogTemplateRegistry {
 public:
  static DialogTemplateRegistry& Instance();

  DialogTemplateRegistry() = default;
  DialogTemplateRegistry(const DialogTemplateRegistry&) = delete;
  DialogTemplateRegistry& operator=(const DialogTemplateRegistry&) = delete;

  // Adds a template, replacing one with the same id.
  void Add(DialogTemplate dialog);
  bool Remove(int template_id);
  std::optional<DialogTemplate> Find(int template_id) const;
  bool Contains(int template_id) const;

  // Reads a template document and adds its dialogs. On the first error nothing is added, the
  // result is false and `error` (when given) names what failed with its value, such as
  // "dialog 170, control 2: unknown style word 'hiden'".
  bool LoadXml(std::string_view xml, std::string* error = nullptr);

  // Localisation: replaces the text of control `control_id` of a template, or its caption when
  // `control_id` is 0. False when the template or the control does not exist.
  bool ReplaceText(int template_id, int control_id, std::string_view text);

 private:
  mutable std::mutex mutex_;
  std::map<int, DialogTemplate> templates_;
};

// Parses one template document without registering it (see DialogTemplateRegistry::LoadXml).
bool ParseDialogTemplates(std::string_view xml, std::vector<DialogTemplate>& out, std::string* error);

}  // namespace ui
