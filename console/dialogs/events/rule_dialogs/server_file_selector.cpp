/*
 * Joins a property row's browse button to the remote image browser: the handler set on the row
 * runs the dialog modally and writes the path back into the row that was pressed.
 */
#include "console/dialogs/events/rule_dialogs/server_file_selector.h"

#include "console/dialogs/image_browser/open_image_dialog.h"
#include "platform/ui/property_grid/property_grid.h"

void ServerFileSelector::Attach(ui::PropertyItem& row) const {
  // The handler keeps its own copy, so it can outlive this selector.
  const ServerFileSelector selector = *this;
  row.SetBrowseHandler([selector](ui::PropertyItem& pressed) { selector.Browse(pressed); });
}

bool ServerFileSelector::Browse(ui::PropertyItem& row) const {
  OpenImageDialogParameters parameters;
  parameters.server = server_;
  parameters.pluginName = kPluginName;
  parameters.fileIcon = kFileIcon;
  parameters.browseMode = OpenImageDialogParameters::kDefaultBrowseMode;
  COpenImageDialog browser(parameters);
  browser.SetRootFilter(kRootFolder);
  if (browser.DoModal() != ui::id::kOk) return false;
  row.SetValue(browser.GetSelectedPath());
  return true;
}
