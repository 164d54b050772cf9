// The navigation tree's tests: a tree view in a real window under the offscreen platform, over
// servers of the connection store whose targets and devices come from scripted list replies.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/console_images.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace tree_testing {

// `text` as XML character data: a server's reply carries any text this way.
inline std::string Xml(const std::string& text) {
  // Works character by character, so the ampersand of an entity it has just added is not escaped
  // again: "a<b&c" becomes "a&lt;b&amp;c". Quotes stay as they are, which is enough for element
  // text but not for attributes.
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// One list entry without a root element; Server() joins the entries inside a single "<response>".
// The alias element is present even when the alias is empty.
inline std::string TargetReply(const std::string& name, const std::string& alias = "") {
  return std::string("<Target><TargetName>")
      .append(Xml(name))
      .append("</TargetName><TargetAlias>")
      .append(Xml(alias))
      .append("</TargetAlias></Target>");
}

// A device of the image files' type; `target` empty for one attached to no target.
inline std::string DeviceReply(const std::string& name, const std::string& target, int state = 0,
                               const std::string& type = "Vorlanset") {
  // Only the name is escaped. Type and target go in verbatim, so a caller must pass them without
  // markup characters.
  return std::string("<Device><DeviceName>")
      .append(Xml(name))
      .append("</DeviceName><DeviceType>")
      .append(type)
      .append("</DeviceType><TargetName>")
      .append(target)
      .append("</TargetName><state>")
      .append(std::to_string(state))
      .append("</state></Device>");
}

class TreeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    UseConsoleThemeIcons();
  }

  // The language is fixed because the tests compare English texts. A failed ASSERT here makes the
  // framework skip the test body, so no test runs on a half-built window.
  void SetUp() override {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    // The type name has to equal the default type of DeviceReply, so that devices from the replies
    // have a registered type.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)), 11111);
    // The frame comes first because the view is created as its child, with the same rectangle.
    ASSERT_TRUE(frame_.Create(nullptr, 0, "TreeTestFrame", "Tree", ui::Rect{0, 0, 360, 520},
                              ui::style::kVisible));
    ASSERT_TRUE(view_.Create(&frame_, 10000, ui::Rect{0, 0, 360, 520}));
  }
  // The types are added anew in each SetUp, so they are dropped here and those of one test do not
  // reach the next.
  void TearDown() override { FreeDeviceTypesRegistry(); }

  // A connected server of the store (in the general group) with these replies.
  SharedPtr<Connection> Server(const char* address, const std::string& targets,
                               const std::string& devices, int state = Connection::kConnected) {
    // The store, the general group and the caller share this one connection, so a test can later
    // give it new replies and have the view show them.
    SharedPtr<Connection> connection(new Connection(HostID("", address, "3261"), {}, "", {}, true));
    EXPECT_TRUE(GetConnectionsStorage().Add(connection));
    GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection);
    connection->SetIdentificationText("");
    connection->SetState(state);
    // With no entries this is still a well-formed list with an empty root.
    connection->SetTargets("<response>" + targets + "</response>");
    connection->SetDevices("<response>" + devices + "</response>");
    return connection;
  }

  // The shown rows as "depth caption" lines.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    LVConsoleTreeCtrl& tree = view_.tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      const auto* record = static_cast<const LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      rows.push_back(std::to_string(tree.GetRow(row)->depth).append(" ").append(record->caption()));
    }
    return rows;
  }
  // The record of the shown row with this caption, or null.
  LVConsoleTreeCtrlRecord* Row(const std::string& caption) {
    // The search runs from the top and the first match wins, so captions should be unique in a
    // test. A row under a collapsed parent also gives null.
    LVConsoleTreeCtrl& tree = view_.tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      if (record->caption() == caption) return record;
    }
    return nullptr;
  }
  void Expand(const std::string& caption) {
    LVConsoleTreeCtrlRecord* record = Row(caption);
    ASSERT_NE(record, nullptr) << caption;
    // The flag alone does not renew the shown rows; Populate does, so it has to follow.
    record->SetExpanded(true);
    view_.tree_control().Populate();
  }
  void ExpandAll() {
    view_.tree_control().ExpandAll(true);
  }
  void Select(const std::string& caption) {
    LVConsoleTreeCtrlRecord* record = Row(caption);
    ASSERT_NE(record, nullptr) << caption;
    // The view takes its selected item from the focused row, so moving the focus is what selects.
    view_.tree_control().SetFocusedRow(view_.tree_control().FindRow(record));
  }
  std::string SelectedCaption() {
    const SharedPtr<SnapinItem> item = view_.GetSelectedItem();
    return item.Get() != nullptr ? item->GetDisplayName() : std::string("(none)");
  }

  // Members are destroyed in reverse order: the view goes before its parent frame, and the
  // configuration home outlives both.
  model_testing::ScopedConfigHome home_;
  ui::Window frame_;
  ConsoleTreeView view_;
};

}  // namespace tree_testing
