// Window ids of the controls on a described page: each kind numbers its windows inside its own
// range, whose end is the next kind's base; a control past its range is left out (and logged),
// so no two windows share an id and a notification reaches the control that owns the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_devices_list_ex.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/window/window.h"

class ControlIdRangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    sheet = std::make_unique<ControlsSheet>();
  }
  std::unique_ptr<ControlsSheet> sheet;
};

namespace {

// `count` controls of `element` named c1 .. c<count>, each with `inner` inside.
std::string Controls(const std::string& element, const std::string& inner, int count) {
  std::string xml;
  for (int i = 1; i <= count; ++i) {
    xml += "<" + element + " id=\"c" + std::to_string(i) + "\"><position height=\"5\"/>" + inner + "</" + element +
           ">";
  }
  return xml;
}

}  // namespace

TEST_F(ControlIdRangesTest, EachKindNumbersItsWindowsUpToTheNextKindsBase) {
  struct Case {
    const char* element;
    const char* inner;
    int firstId;
    int lastId;
  };
  const Case cases[] = {
      {"checkBox", "", 3012, 3030},
      {"inputBox", "", 3032, 3060},
      {"comboBox", "", 3062, 3080},
      {"devicesListEx", R"(<createButton visible="false"><position/><caption/></createButton>)", 4061, 4079},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const int fits = c.lastId - c.firstId + 1;
    ControlsSheet sheet;
    sheet.AddPage("<page name='ids'><controls>" + Controls(c.element, c.inner, fits + 1) + "</controls></page>");
    sheet.Run([&] {
      WizardPageGeneric& page = sheet.Page(0);
      EXPECT_EQ(page.FindControl("c1")->GetControlId(), c.firstId);
      EXPECT_EQ(page.FindControl("c" + std::to_string(fits))->GetControlId(), c.lastId);
      const SharedPtr<WizardPageControl> beyond = page.FindControl("c" + std::to_string(fits + 1));
      EXPECT_EQ(beyond->GetControlWindow(), nullptr) << "left out, not numbered into the next kind";
      EXPECT_TRUE(beyond->IsLeftOut());
    });
  }
}

TEST_F(ControlIdRangesTest, CaptionsPastTheirRangeTakeNoOtherKindsIdAndTheListKeepsItsEvents) {
  // 21 captioned inputs use up the caption ids 4000 to 4019; the list's caption comes after them.
  std::string xml = Controls("inputBox", R"(<caption localizable="false">Box</caption>)", 21);
  xml += R"(<devicesListEx id="devices" paramName="Device"><caption localizable="false">Devices:</caption>
      <createButton visible="false"><position/><caption/></createButton></devicesListEx>)";
  sheet->AddPage("<page name='captions'><controls>" + xml + "</controls></page>");
  sheet->Run([&] {
    WizardPageGeneric& page = sheet->Page(0);
    EXPECT_EQ(page.FindControl("c1")->GetCaptionId(), 4000);
    EXPECT_EQ(page.FindControl("c20")->GetCaptionId(), 4019);
    EXPECT_EQ(page.FindControl("c21")->GetCaptionId(), 0);
    EXPECT_NE(page.FindControl("c21")->GetCaptionWindow(), nullptr) << "the caption still shows";
    auto& list = sheet->ControlOf<WizardControlDevicesListEx>(0, "devices");
    EXPECT_EQ(list.GetCaptionId(), 0);
    EXPECT_EQ(list.GetControlId(), 4061);
    EXPECT_EQ(page.FindControlById(4061).Get(), &list) << "the list's notifications reach the list";
    EXPECT_EQ(page.GetDlgItem(4061), list.GetControlWindow());
  });
}
