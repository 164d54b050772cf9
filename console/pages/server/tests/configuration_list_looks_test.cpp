// The looks of the lists the server configuration page embeds, in real windows: the header's
// style by the view option, its height, whether a click on it may sort, and the columns as the
// lists size them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/events/rule_list/server_events_config_list_ctrl.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/lumivane_network_list_ctrl.h"
#include "console/pages/storage/vsa_storages_list_ctrl.h"
#include "console/services/options/options_view.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// A list made on a host window as its page makes it, and what its Part asks of its header.
struct ListCase {
  const char* name;
  std::function<std::unique_ptr<ui::ReportControl>(ui::Window&)> make;
  // The header's look with the flat option off (on, every list wears the flat one).
  ui::HeaderStyle style_not_flat;
  int header_height;  // 0: the font's
  bool sorts;         // a click on the first column's header sorts the rows
};

template <typename List>
std::unique_ptr<ui::ReportControl> Made(ui::Window& host, const std::function<bool(List&, ui::Window&)>& create) {
  auto list = std::make_unique<List>();
  if (!create(*list, host)) return nullptr;
  list->Show(true);
  return list;
}

const ListCase kLists[] = {
    {"network interfaces",
     [](ui::Window& host) {
       return Made<LumivaneNetworkListCtrl>(host, [](LumivaneNetworkListCtrl& list, ui::Window& parent) {
         return list.Create(&parent, ui::Rect{0, 0, 600, 240});
       });
     },
     ui::HeaderStyle::kThemed, 0, true},
    {"appliance storages",
     [](ui::Window& host) {
       return Made<VSAStoragesListCtrl>(host, [](VSAStoragesListCtrl& list, ui::Window& parent) {
         return list.Create(&parent, ui::Rect{0, 0, 600, 240});
       });
     },
     ui::HeaderStyle::kFlat, 17, false},
    {"event rules",
     [](ui::Window& host) {
       return Made<ServerEventsConfigListCtrl>(host, [](ServerEventsConfigListCtrl& list, ui::Window& parent) {
         if (!list.Create(&parent, ui::Point{0, 0})) return false;
         list.Move(ui::Rect{0, 0, 600, 240});
         return true;
       });
     },
     ui::HeaderStyle::kExplorer, 40, false},
};

class ConfigurationListLooks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  void TearDown() override { GetConfigurationManager().GetViewOptions().SetColumnStyleFlat(false); }
  controls_testing::HostWindow host_{620, 260};
};

TEST_F(ConfigurationListLooks, EachListsHeaderFollowsTheOptionItsHeightAndItsSortPermission) {
  for (const bool flat : {false, true}) {
    GetConfigurationManager().GetViewOptions().SetColumnStyleFlat(flat);
    for (const ListCase& list : kLists) {
      SCOPED_TRACE(std::string(list.name) + (flat ? ", flat" : ", not flat"));
      const std::unique_ptr<ui::ReportControl> shown = list.make(host_);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->GetHeaderStyle(), flat ? ui::HeaderStyle::kFlat : list.style_not_flat);
      if (list.header_height > 0) {
        EXPECT_EQ(shown->GetShownHeaderHeight(), list.header_height);
      } else {
        EXPECT_GT(shown->GetShownHeaderHeight(), 10);
      }
      shown->ColumnClicked(0);
      EXPECT_EQ(!shown->sort_order().empty(), list.sorts);
      if (!flat) {
        std::string file = std::string("list_looks_") + list.name;
        std::replace(file.begin(), file.end(), ' ', '_');
        EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("ui", file)));
      }
    }
  }
}

}  // namespace
