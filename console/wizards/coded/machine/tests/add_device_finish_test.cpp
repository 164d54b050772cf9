// The add-device finish page's room for the created device's name.
#include <gtest/gtest.h>

#include <string>

#include "console/wizards/coded/machine/wizard_page_add_lsfs_device_finish.h"
#include "console/wizards/controls/wizard_page_control.h"

namespace {

// Seventy characters is the last length shown whole. With 71 the Aero layout keeps the first 70
// and adds three dots, 73 characters in all, while the classic layout shows all 71; an empty name
// stays empty.
TEST(AddDeviceFinishName, OnlyTheAeroLayoutCutsANameLongerThanSeventy) {
  const std::string seventy(70, 'n');
  const std::string seventyOne = seventy + "x";
  struct Case {
    std::string name;
    bool aero;
    std::string shown;
  };
  const Case cases[] = {
      {seventy, true, seventy},
      {seventyOne, true, seventy + "..."},
      {seventyOne, false, seventyOne},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WizardPageAddLSFSDeviceFinish::FitName(c.name, c.aero), c.shown) << c.name.size() << " aero " << c.aero;
  }
}

}  // namespace
