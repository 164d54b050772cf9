#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/wizard/property_sheet.h"

class CLVPropertyPage;
class ConsoleContextHelpBtn;

// The console's base of every wizard and property sheet: the window library's sheet with the
// console's caption help button, which an Aero wizard shows in place of its Help button (the
// button stays where the style or the view options deny it). User-interface thread.
class CLVPropertySheet : public ui::PropertySheet {
 public:
  CLVPropertySheet(std::string_view caption, ui::Window* parent, int firstPage);
  ~CLVPropertySheet() override;

  // A page's window exists (its own initialisation has run): an Aero sheet finishes its set-up
  // once, putting the help button into its caption. Sheets of other styles keep their Help
  // button.
  void AdoptPage(CLVPropertyPage& page);

  const ConsoleContextHelpBtn& GetHelpButton() const { return *help_; }

 private:
  std::unique_ptr<ConsoleContextHelpBtn> help_;
};
