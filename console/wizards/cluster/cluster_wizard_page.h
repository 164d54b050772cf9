#pragma once

#include <cstdint>
#include <string>

#include "console/wizards/coded/bases/clv_property_page.h"

// What the pages of the cluster wizards share: the template, the header title from its message
// key, texts through the localisation manager, the error box that keeps the page, and the
// buttons, captions and sheet title a page sets when it becomes active. UI thread.
class ClusterWizardPage : public CLVPropertyPage {
 public:
  ClusterWizardPage(int templateId, const char* headerKey);

  static std::string Text(const char* key);
  std::string ItemText(int id) const;

 protected:
  // One error box with the application's title; the page stays (-1).
  static int Refuse(const std::string& text);
  // Sets the buttons (pswizb bits), the Cancel caption, the caption of Next (or, with
  // `finishKey`, of Finish) and the sheet title from `titleKey` (none: the title stays).
  void Activate(uint32_t buttons, const char* titleKey, const char* finishKey = nullptr);
};
