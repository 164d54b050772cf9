// A device's properties as its type's view describes them, in the console's properties pane: a
// value declared with a progress bar is drawn as one, the others as text.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/tests/console_for_tests.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/device_properties.h"
#include "console/plugins/views/device_view.h"
#include "console/shell/panes/console_properties_pane.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// Two properties in one group, of which only 'done' declares a progress bar, so 'state' serves as
// the contrast. The captions are marked as not localizable, and the property names are the
// parameter names set on the device below.
constexpr char kView[] =
    "<devicePropertiesView deviceType='Worker'><propertiesContainer type='List' height='40'>"
    "<group caption='Copy' localizable='false'>"
    "<property name='done' caption='Copied' localizable='false'><valueControl><progressBar/></valueControl></property>"
    "<property name='state' caption='State' localizable='false'/>"
    "</group></propertiesContainer></devicePropertiesView>";

class DialogLeftPartsProgressRow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
};

TEST_F(DialogLeftPartsProgressRow, AValueDeclaredWithAProgressBarIsDrawnAsOne) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(kView));
  SharedPtr<DeviceViewSpecification> view(new DeviceViewSpecification());
  ASSERT_TRUE(view->Load(document.GetRoot()));
  SharedPtr<DeviceInfo> type(new DeviceInfo("worker", 0, "Worker", "1", {}, "Worker", false));
  // The view reaches the pane by way of the device: the device has the type and the type has the
  // view. Both links must be in place before ShowDeviceProperties is called, since it is given
  // only the pane and the device.
  type->SetViewSpecification(view);
  Device device;
  device.SetDeviceType(type);
  device.SetParameter("done", "40");
  device.SetParameter("state", "copying");

  // Declared before the pane, so the pane is destroyed before its parent window.
  controls_testing::HostWindow host{420, 140};
  ConsolePropertiesPane pane;
  ASSERT_TRUE(pane.Create(&host, 1, ui::Rect::FromSize(0, 0, 420, 140)));
  ShowDeviceProperties(pane, &device);
  const std::string& markup = pane.GetMarkupText();
  // The value 40 becomes a bar 40 pixels wide, so a full one takes 100.
  EXPECT_NE(markup.find("<Border Height='16' Width='40'"), std::string::npos) << "the bar, 40 pixels of 100";
  EXPECT_NE(markup.find("copying"), std::string::npos) << "a plain value as text";
  // The angle brackets limit the search to text content: the bar's own Width='40' has quotes
  // around the number and does not match.
  EXPECT_EQ(markup.find(">40<"), std::string::npos) << "the bar's value is no plain text row";

  EXPECT_TRUE(ui::testing::SaveScreenshot(pane, controls_testing::ScreenshotPath("device_properties_progress")));
}

}  // namespace
