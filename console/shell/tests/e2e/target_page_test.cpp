// A target's page in the main window over a real node: its panels with the node's devices,
// sessions and CHAP permissions; a real libiscsi login that the sessions panel shows after the
// refresh; "Disconnect and ban" that leaves a deny rule on the node and ends the session, so
// that the initiator's next login is refused while another still logs in; the permission's add
// and delete links read back from the node.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/acl_rules.h"
#include "console/model/device.h"
#include "console/model/initiator.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/permissions/permission_dialog.h"
#include "console/pages/storage/target/target_view_page_ex.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/tests/e2e/main_window_with_wizards.h"
#include "console/tree/snapin_device.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/machine/wizard_page_select_lsfs_device_specific.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/controller/snapins_storage.h"
#include "console/model/testing/image_file_device.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

constexpr char kTarget[] = "iqn.2026-12.local.lumivane:page-target";
constexpr char kBanned[] = "iqn.2026-12.local.lumivane:initiator-banned";
constexpr char kOther[] = "iqn.2026-12.local.lumivane:initiator-other";

// The first element below `root` (itself included) for which `match` holds; null when none.
const ui::markup::Element* Find(const ui::markup::Element* root, const std::function<bool(const ui::markup::Element&)>& match) {
  if (root == nullptr) return nullptr;
  if (match(*root)) return root;
  for (size_t i = 0; i < root->child_count(); ++i) {
    if (const ui::markup::Element* found = Find(root->child(i), match)) return found;
  }
  return nullptr;
}

class TargetPageOnNode : public MainWindowWithWizards {
 protected:
  void SetUp() override {
    MainWindowWithWizards::SetUp();
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "pagedisk1", "C:\\pagedisk1.img", 1));
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "pagedisk2", "C:\\pagedisk2.img", 2));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kTarget, "", false, "", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    for (const char* device : {"pagedisk1", "pagedisk2"}) {
      ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kTarget, device, 0), 0);
      ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    }
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    controller_.UpdateHostInTree(host_);
  }
  // Selects the target's row and gives its page, rebuilt from the model.
  TargetViewPageEx* Page() {
    Select(kTarget, SnapinItem::kTarget);
    auto* page = dynamic_cast<TargetViewPageEx*>(frame_->GetDetailsView()->SelectPage(TargetViewPageEx::kPageId).Get());
    // The tree's item of the target as the last refresh made it.
    if (page != nullptr) page->UpdateItem(Tree().GetSelectedItem());
    return page;
  }
  // Where a user clicks inside `row` of the page's `list`, once the list is laid out.
  static ui::Point InsideRow(TargetListItems& list, int row) {
    ui::ProcessPendingMessages();
    const ui::Rect rect = list.GetRowRect(row);
    EXPECT_FALSE(rect.IsEmpty()) << row;
    return {rect.left + 20, (rect.top + rect.bottom) / 2};
  }
  // Reads the target's model again (its sessions too) and rebuilds the page.
  TargetViewPageEx* Refreshed() {
    EXPECT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    EXPECT_TRUE(controller_.RefreshPermissions(host_));
    const SharedPtr<Target> target = connection_->FindTarget(kTarget);
    if (target.Get() != nullptr) {
      EXPECT_TRUE(controller_.RefreshTargetStatistic(host_, *target));
    }
    controller_.UpdateHostInTree(host_);
    return Page();
  }
  // Clicks the link of `list`'s row `row` whose Tag starts with `prefix` through the page.
  void ClickRowLink(TargetViewPageEx& page, TargetListItems& list, int row, const std::string& prefix) {
    ASSERT_LT(row, list.GetRowCount());
    ui::markup::MarkupContext context;
    ui::markup::MarkupDocument document(context);
    ASSERT_TRUE(document.SetMarkup(list.GetRow(row)->record->GetItem(0)->markup));
    const ui::markup::Element* link = Find(document.root(), [&](const ui::markup::Element& e) {
      return e.type_name() == "Hyperlink" && e.tag().rfind(prefix, 0) == 0;
    });
    ASSERT_NE(link, nullptr) << prefix;
    page.OnHyperlinkClick(*link);
  }
  void ClickPanelLink(TargetViewPageEx& page, MarkupStatic& panel, const std::string& tag) {
    const ui::markup::Element* link = Find(panel.GetMarkupElement(), [&](const ui::markup::Element& e) {
      return e.type_name() == "Hyperlink" && e.tag() == tag;
    });
    ASSERT_NE(link, nullptr) << tag;
    page.OnHyperlinkClick(*link);
  }
  std::string NodePermissions() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
    return response.GetXmlText();
  }
  std::string NodeRules() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetACL(host_, &response, 0), 0);
    return response.GetXmlText();
  }
  bool LogsIn(const char* initiator) {
    storage_service::e2e::IscsiSession session;
    std::string error;
    return session.Connect(node_->iscsi_port(), kTarget, initiator, &error);
  }
};

TEST_F(TargetPageOnNode, ShowsTheNodesDataAndBansAnInitiatorAfterAskingOnce) {
  TargetViewPageEx* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->devices_list().GetRowCount(), 2);
  EXPECT_EQ(page->devices_list().GetRow(0)->record->GetItem(0)->text, "pagedisk1");
  EXPECT_EQ(page->devices_list().GetRow(1)->record->GetItem(4)->text, "2 MB");
  EXPECT_NE(page->devices_panel().GetMarkupText().find(">(2)</TextBlock>"), std::string::npos);
  EXPECT_NE(page->initiators_panel().GetMarkupText().find("iSCSI Sessions <TextBlock"), std::string::npos);
  EXPECT_NE(page->initiators_panel().GetMarkupText().find(">(0)</TextBlock>"), std::string::npos);

  storage_service::e2e::IscsiSession banned;
  std::string error;
  ASSERT_TRUE(banned.Connect(node_->iscsi_port(), kTarget, kBanned, &error)) << error;
  page = Refreshed();
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->initiators_panel().GetMarkupText().find(">(1)</TextBlock>"), std::string::npos)
      << page->initiators_panel().GetMarkupText();
  ASSERT_EQ(page->initiators_list().GetRowCount(), 1);
  EXPECT_EQ(page->initiators_list().GetRow(0)->record->GetItem(0)->text, kBanned);
  // The row's icon (chosen from the initiator's name) and the header's target picture are drawn.
  const uint32_t sessionIcon = page->initiators_list().GetRow(0)->record->GetItem(0)->icon;
  ASSERT_NE(page->initiators_list().image_manager(), nullptr);
  EXPECT_FALSE(page->initiators_list().image_manager()->Get(sessionIcon).IsNull()) << sessionIcon;
  EXPECT_FALSE(const_cast<ConsoleHeaderPane&>(page->header()).images().Get(ConsoleHeaderPane::kIconNumber).IsNull());
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("storage_pages", "target_page_sessions")));

  {
    // No to the question: nothing is sent.
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
    ClickRowLink(*page, page->initiators_list(), 0, "7000:");
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(NodeRules().find("Ban initiator"), std::string::npos);
    std::vector<uint8_t> block;
    EXPECT_TRUE(banned.Read(0, 512, &block)) << "the session goes on";
  }
  {
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    ClickRowLink(*page, page->initiators_list(), 0, "7000:");
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script.unanswered(), 0);
  }
  const std::string rules = NodeRules();
  EXPECT_NE(rules.find("Ban initiator"), std::string::npos) << rules;
  std::vector<uint8_t> block;
  EXPECT_FALSE(banned.Read(0, 512, &block)) << "the node ended the session";
  EXPECT_FALSE(LogsIn(kBanned)) << "a new login of the banned initiator";
  EXPECT_TRUE(LogsIn(kOther)) << "another initiator still logs in";
  EXPECT_NE(page->initiators_panel().GetMarkupText().find(">(0)</TextBlock>"), std::string::npos)
      << "the page shows the node's sessions after the ban";
}

// The node takes a login whose initiator name holds a double quote, which no command line can
// carry: the ban's commands are refused unsent, and the console stays connected to the node.
TEST_F(TargetPageOnNode, ABanTheControlLineCannotCarryKeepsTheNodeConnected) {
  const std::string quoted = std::string(kBanned) + "\"q";
  storage_service::e2e::IscsiSession session;
  std::string error;
  ASSERT_TRUE(session.Connect(node_->iscsi_port(), kTarget, quoted, &error)) << error;
  TargetViewPageEx* page = Refreshed();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->initiators_list().GetRowCount(), 1);
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  ClickRowLink(*page, page->initiators_list(), 0, "7000:");
  ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script.task_dialogs_shown()[1].content, "ACL Rule was not added");
  EXPECT_TRUE(LumivaneFacade::IsConnected(host_)) << "the node is not lost";
  std::vector<uint8_t> block;
  EXPECT_TRUE(session.Read(0, 512, &block)) << "the session goes on";
  page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->initiators_list().GetRowCount(), 1);
}

TEST_F(TargetPageOnNode, PermissionLinksAddAndDeleteOnTheNode) {
  TargetViewPageEx* page = Page();
  ASSERT_NE(page, nullptr);
  {
    ui::testing::ModalScript script;
    script.AnswerDialog([](ui::Dialog& shown) {
      auto& dialog = static_cast<PermissionDialog&>(shown);
      dialog.SetDlgItemText(PermissionDialog::kEditLocalName, "page<&>chap");
      dialog.SetDlgItemText(PermissionDialog::kEditLocalSecret, "pagesecret1234");
      dialog.SetDlgItemText(PermissionDialog::kEditLocalConfirm, "pagesecret1234");
      dialog.PressButton(ui::id::kOk);
      if (dialog.IsCreated() && dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);
    });
    ClickPanelLink(*page, page->permissions_panel(), "4000");
    EXPECT_EQ(script.unanswered(), 0);
  }
  EXPECT_NE(NodePermissions().find("<chapLocalName><![CDATA[page<&>chap]]>"), std::string::npos) << NodePermissions();
  page = Refreshed();
  ASSERT_EQ(page->permissions_list().GetRowCount(), 1);
  EXPECT_EQ(page->permissions_list().GetRow(0)->record->GetItem(0)->text, "page<&>chap");
  EXPECT_NE(page->permissions_panel().GetMarkupText().find(">(1)</Run>"), std::string::npos);
  // The permission lets a CHAP login in.
  storage_service::e2e::IscsiSession session;
  std::string error;
  const storage_service::e2e::IscsiSession::Chap chap{"page<&>chap", "pagesecret1234", "", ""};
  EXPECT_TRUE(session.Connect(node_->iscsi_port(), kTarget, kOther, &error, &chap)) << error;
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("storage_pages", "target_page")));

  {
    ui::testing::ModalScript script;
    // One question; an error after it would leave the permission on the node.
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    ClickRowLink(*page, page->permissions_list(), 0, "6000:");
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  }
  EXPECT_EQ(NodePermissions().find("page<&>chap"), std::string::npos) << NodePermissions();
  page = Refreshed();
  EXPECT_EQ(page->permissions_list().GetRowCount(), 0);
  EXPECT_NE(page->permissions_panel().GetMarkupText().find(">(0)</Run>"), std::string::npos);
}

// The page as shown, not selected again: a refresh replaces the connection's targets while the
// page's item keeps the one it was made with, and the page's own Add Permission changes the
// node behind it. Both show on the page at its next rebuild.
TEST_F(TargetPageOnNode, ThePanelsFollowTheNodeAfterARefreshAndThePagesOwnAddPermission) {
  TargetViewPageEx* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->devices_list().GetRowCount(), 2);
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "pagedisk3", "C:\\pagedisk3.img", 1));
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kTarget, "pagedisk3", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  // What a refresh hands the page shown: the item it holds.
  page->UpdateItem(page->GetSelectedItem());
  EXPECT_EQ(page->devices_list().GetRowCount(), 3);
  EXPECT_NE(page->devices_panel().GetMarkupText().find(">(3)</TextBlock>"), std::string::npos)
      << page->devices_panel().GetMarkupText();

  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog& shown) {
    auto& dialog = static_cast<PermissionDialog&>(shown);
    dialog.SetDlgItemText(PermissionDialog::kEditLocalName, "pagechap");
    dialog.SetDlgItemText(PermissionDialog::kEditLocalSecret, "pagesecret1234");
    dialog.SetDlgItemText(PermissionDialog::kEditLocalConfirm, "pagesecret1234");
    dialog.PressButton(ui::id::kOk);
    if (dialog.IsCreated() && dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);
  });
  ClickPanelLink(*page, page->permissions_panel(), "4000");
  ASSERT_EQ(script.unanswered(), 0);
  ASSERT_NE(NodePermissions().find("pagechap"), std::string::npos);
  EXPECT_EQ(page->permissions_list().GetRowCount(), 1) << "the page's own permission, not selected again";
  EXPECT_NE(page->permissions_panel().GetMarkupText().find(">(1)</Run>"), std::string::npos)
      << page->permissions_panel().GetMarkupText();
}

// Remove Device of the devices list's context menu, as a user chooses it: one question, then
// the device is gone from the node and from the page; also when the page is rebuilt while the
// question is open (a refresh of the server), which leaves the list without a selection.
TEST_F(TargetPageOnNode, RemoveDeviceOfTheDevicesListsMenuRemovesItOnTheNode) {
  TargetViewPageEx* page = Page();
  ASSERT_NE(page, nullptr);
  TargetListItems& list = page->devices_list();
  ASSERT_EQ(list.GetRowCount(), 2);
  const ui::Point inside = InsideRow(list, 1);
  ui::testing::Click(list, inside);
  ASSERT_EQ(list.GetSelectedRows(), std::vector<int>{1});
  ui::testing::ModalScript script;
  script.AnswerMenu(static_cast<int>(SnapinDevice::kRemoveCommand));
  ui::testing::TaskDialogAnswer yes = ui::testing::PressButton(ui::id::kYes);
  yes.before = [page](ui::TaskDialog&) { page->UpdateItem(page->GetSelectedItem()); };
  script.AnswerTaskDialog(yes);
  ui::testing::Click(list, inside, ui::testing::MouseButton::kRight);
  ASSERT_EQ(script.menus_shown().size(), 1u);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "one question";
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Do you want to remove Device pagedisk2?");
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
  EXPECT_EQ(response.GetXmlText().find("pagedisk2"), std::string::npos) << "gone from the node";
  EXPECT_NE(response.GetXmlText().find("pagedisk1"), std::string::npos);
  page = dynamic_cast<TargetViewPageEx*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->devices_list().GetRowCount(), 1);
}

// The image-file description's own entries (Properties, Refresh, Remove Device) act on the
// device whose menu was opened, not on what the tree has selected: from the target page's list
// Properties shows that device's pages and Refresh reads that device again; Remove Device,
// greyed while the device is on a target, asks the tree's question for a device of no target
// and removes only that one, and only after a Yes.
TEST_F(TargetPageOnNode, TheImageFilesOwnEntriesActOnTheDeviceOfTheirMenu) {
  // The entries' commands, by caption, from the device's menu as the target page builds it.
  const auto pluginEntries = [&](const char* deviceName, std::map<std::string, int>& ids, ui::Menu& menu) {
    const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateDeviceItem(connection_, connection_->FindDevice(deviceName));
    ASSERT_NE(item.Get(), nullptr) << deviceName;
    ASSERT_TRUE(item->FillContextMenu(menu, 0));
    const ui::Menu& popup = *menu.GetSubMenu(0);
    for (const int id : popup.CommandIds()) {
      if (id >= 35000) ids[popup.GetCaptionById(id)] = id;
    }
  };
  std::map<std::string, int> ids;
  ui::Menu attached;
  pluginEntries("pagedisk2", ids, attached);
  ASSERT_EQ(ids.count("Properties"), 1u);
  ASSERT_EQ(ids.count("Refresh"), 1u);
  EXPECT_TRUE(attached.IsEnabledById(ids["Properties"]));
  EXPECT_TRUE(attached.IsEnabledById(ids["Refresh"]));
  // Greyed on a target, it gives way to the console's own entry of that caption.
  EXPECT_EQ(ids.count("Remove Device"), 0u);

  TargetViewPageEx* page = Page();
  ASSERT_NE(page, nullptr);
  TargetListItems& list = page->devices_list();
  ASSERT_EQ(list.GetRowCount(), 2);
  const ui::Point inside = InsideRow(list, 1);
  const auto rightClickRow = [&](int command) {
    ui::testing::ModalScript script;
    script.AnswerMenu(command);
    ui::testing::Click(list, inside);
    ui::testing::Click(list, inside, ui::testing::MouseButton::kRight);
    EXPECT_EQ(script.menus_shown().size(), 1u);
  };
  // Refresh: the console's copies of both devices are spoiled; only the row's device is read again.
  const std::string size = connection_->FindDevice("pagedisk2")->GetParameter("Size");
  ASSERT_FALSE(size.empty());
  connection_->FindDevice("pagedisk1")->SetParameter("Size", "spoiled");
  connection_->FindDevice("pagedisk2")->SetParameter("Size", "spoiled");
  rightClickRow(ids["Refresh"]);
  EXPECT_EQ(connection_->FindDevice("pagedisk2")->GetParameter("Size"), size) << "read again from the node";
  EXPECT_EQ(connection_->FindDevice("pagedisk1")->GetParameter("Size"), "spoiled") << "the other row is left alone";

  // Properties: the tree goes from the target to the row's device, whose pages show.
  page = Page();
  ASSERT_NE(page, nullptr);
  rightClickRow(ids["Properties"]);
  const SharedPtr<SnapinItem> selected = Tree().GetSelectedItem();
  ASSERT_NE(selected.Get(), nullptr);
  ASSERT_NE(selected->GetDevice().Get(), nullptr) << "a device row is selected";
  EXPECT_EQ(selected->GetDevice()->GetDeviceName(), "pagedisk2");
  ui::testing::PumpUntil([] { return false; }, 30);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("plugins", "image_file_properties")));

  // Remove Device, for a device of no target, while the tree has pagedisk2 selected.
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "loosedisk", "C:\\loosedisk.img", 1));
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  std::map<std::string, int> looseIds;
  ui::Menu loose;
  pluginEntries("loosedisk", looseIds, loose);
  ASSERT_EQ(looseIds.count("Remove Device"), 1u);
  ASSERT_TRUE(loose.IsEnabledById(looseIds["Remove Device"]));
  const auto nodeDevices = [&] {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
    return response.GetXmlText();
  };
  for (const int answer : {ui::id::kNo, ui::id::kYes}) {
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(ui::testing::PressButton(answer));
    const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateDeviceItem(connection_, connection_->FindDevice("loosedisk"));
    ASSERT_NE(item.Get(), nullptr);
    item->ExecuteCommand(static_cast<unsigned>(looseIds["Remove Device"]));
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << answer;
    EXPECT_EQ(script.task_dialogs_shown()[0].content, "Do you want to remove Device loosedisk?");
    const std::string devices = nodeDevices();
    EXPECT_EQ(devices.find("loosedisk") == std::string::npos, answer == ui::id::kYes) << answer << ": " << devices;
    EXPECT_NE(devices.find("pagedisk2"), std::string::npos) << "the tree's selection stays";
  }
}

TEST_F(TargetPageOnNode, AddDeviceRunsTheWizardForThePagesTarget) {
  TargetViewPageEx* page = Page();
  ASSERT_NE(page, nullptr);
  ui::testing::ModalScript script;
  bool finished = false;
  std::string existing;
  std::string method;
  std::string shownTarget;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
    auto* types = dynamic_cast<WizardPageSelectLSFSDeviceSpecific*>(sheet.GetPage(0));
    ASSERT_NE(types, nullptr);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 0 && types->choices().IsCreated(); }));
    const SharedPtr<WizardAddDeviceStep> step = sheet.GetCurrentStep();
    int row = -1;
    for (int i = 0; step.Get() != nullptr && i < step->GetItemCount(); ++i) {
      if (step->GetItem(i)->GetRunWizard() == "WzCreateNewVirtualImage") row = i;
    }
    ASSERT_GE(row, 0);
    types->choices().SetSelectedIndex(static_cast<size_t>(row));
    sheet.PressButton(ui::psbtn::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 1; }));
    auto* image = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(sheet.GetActiveIndex()));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return image->IsLaidOut(); }));
    const std::pair<const char*, const char*> fields[] = {
        {"deviceName", "pagedisk3"}, {"size", "3"}, {"imageFile", "C:\\images\\pagedisk3.img"}};
    for (const auto& [control, text] : fields) {
      const SharedPtr<WizardPageControl> found = image->FindControl(control);
      ASSERT_NE(found.Get(), nullptr) << control;
      found->GetControlWindow()->SetText(text);
    }
    sheet.PressButton(ui::psbtn::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    ui::Window* finishTarget = sheet.finish_page().GetDlgItem(target_wizard_id::kDetails);
    ASSERT_NE(finishTarget, nullptr);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !finishTarget->GetText().empty(); }));
    shownTarget = finishTarget->GetText();
    existing = sheet.GetExecutionContext()->GetParameterValue("existTargetName");
    method = sheet.GetExecutionContext()->GetParameterValue("targetMethod");
    sheet.PressButton(ui::psbtn::kFinish);
    finished = true;
  });
  ClickPanelLink(*page, page->devices_panel(), "300");
  EXPECT_TRUE(finished);
  EXPECT_EQ(existing, kTarget) << "the wizard is told the page's target";
  EXPECT_EQ(method, "2");
  EXPECT_EQ(shownTarget, kTarget) << "the finish page names the target the device went on";
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_NE(connection_->FindDeviceByName("pagedisk3").Get(), nullptr) << "the wizard made the device";
  const SharedPtr<Target> target = connection_->FindTarget(kTarget);
  ASSERT_NE(target.Get(), nullptr);
  std::vector<std::string> onTarget;
  for (const SharedPtr<Device>& device : *target->GetDevices()) onTarget.push_back(device->GetDeviceName());
  EXPECT_NE(std::find(onTarget.begin(), onTarget.end(), "pagedisk3"), onTarget.end())
      << "the node puts the new device on the page's target";
  EXPECT_EQ(onTarget.size(), 3u);
  EXPECT_FALSE(Page()->devices_collapsed());
  EXPECT_EQ(Page()->devices_list().GetRowCount(), 3);
}

}  // namespace
