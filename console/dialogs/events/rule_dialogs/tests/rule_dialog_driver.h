#pragma once

// What the rule dialogs' tests do on the Action page as a user would: read the rows' captions
// and type values into the rows in order. Header-only.

#include <string>
#include <vector>

#include "console/dialogs/events/rule_dialogs/event_rule_action_dialog.h"
#include "platform/ui/property_grid/property_grid.h"

namespace rule_dialog_testing {

inline std::vector<std::string> RowCaptions(const EventRuleActionDialog& page) {
  std::vector<std::string> captions;
  for (const ui::PropertyItem* row : page.Rows()) captions.push_back(row->caption());
  return captions;
}

inline void Fill(EventRuleActionDialog& page, const std::vector<std::string>& values) {
  const std::vector<ui::PropertyItem*> rows = page.Rows();
  for (std::size_t i = 0; i < rows.size() && i < values.size(); ++i) rows[i]->SetValue(values[i]);
}

}  // namespace rule_dialog_testing
