#pragma once

#include "console/wizards/coded/machine/wizard_page_select_lsfs_device_specific.h"

// One level of the add-ESX-server wizard's connection options (template 31886), walked as the
// add-device wizard walks its device kinds: a leaf hands its plug-in's pages to the sheet
// (step code 99), a group opens the next level's page, Back onto the page takes every later
// page out again. While the console knows no backup server the second option is chosen first
// (the first ones connect through a known server). The wizard owns the page. UI thread.
class WizardPageAddESXSelectDeviceSpecific : public WizardPageSelectLSFSDeviceSpecific {
 public:
  WizardPageAddESXSelectDeviceSpecific();

  void RefreshControls() override;
};
