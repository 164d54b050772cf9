// Every command the main window offers while a server, a target or a device is selected: the
// Standard toolbar's buttons, the entries of the menu bar's Server and Target menus, the
// selected row's context menu and the links of the selection's page, driven once each over a
// real node as a user drives them (a click, a command message, a chosen menu entry). Each one
// enabled does something the test reads back: the dialog, wizard or question it opens, the
// node's lists it changes, the console's model catching up with the node, or the server's
// connection state. Each one whose work this console does not have is disabled, so a user is
// never offered a command that does nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/dialogs/image_browser/server_image_browser.h"
#include "console/dialogs/server/connect_dialogs.h"
#include "console/dialogs/server/console_group_dialogs.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/pages/server/host_general_page.h"
#include "console/pages/storage/target/target_view_page_ex.h"
#include "console/shell/command_bars.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/server_addition.h"
#include "console/shell/tests/e2e/main_window_with_wizards.h"
#include "console/wizards/commands/console_command_wizards.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr char kOfferedTarget[] = "iqn.2026-12.local.lumivane:offered";
constexpr char kOfferedDevice[] = "offereddisk";

// Where a command is offered.
enum class Place { kToolbar, kMenuBar, kContextMenu, kPageLink };

const char* PlaceName(Place place) {
  switch (place) {
    case Place::kToolbar: return "toolbar";
    case Place::kMenuBar: return "menu";
    case Place::kContextMenu: return "context";
    case Place::kPageLink: return "link";
  }
  return "";
}

struct Offer {
  Place place;
  int id;               // the command; for a link its place among the page's links
  std::string caption;  // the menu entry's, button's or link's text
  bool enabled;
};

// What the test can see of the console and the node, before and after a command.
struct Observed {
  std::size_t modals = 0;   // dialogs, wizards, questions, file dialogs and menus shown
  std::string nodeLists;    // the node's targets, devices and permissions
  bool caughtUp = false;    // the console's model knows the device made behind its back
  int connectionState = 0;
  std::size_t opened = 0;   // pages handed to the desktop's opener
  bool operator==(const Observed&) const = default;
};

class OfferedCommands : public MainWindowWithWizards {
 protected:
  void SetUp() override {
    MainWindowWithWizards::SetUp();
    if (HasFatalFailure()) return;
    // What the application installs besides the wizards, and an opener in place of the
    // desktop's browser.
    controller_.SetConnectDialogs(&connectDialogs_);
    controller_.SetServerImageBrowser(&imageBrowser_);
    controller_.SetCommandWizards(&commandWizards_);
    controller_.SetGroupDialogs(&groupDialogs_);
    controller_.SetServerAddition([this] { AddServersWithDialog(controller_, frame_.get()); });
    previousOpener_ = ui::SetDesktopOpener([this](const std::string& page) {
      opened_.push_back(page);
      return true;
    });
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, kOfferedDevice, "C:\\offereddisk.img", 1));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kOfferedTarget, "", false, "", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kOfferedTarget, kOfferedDevice, 0), 0);
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    controller_.UpdateHostInTree(host_);
  }

  void TearDown() override {
    ui::SetDesktopOpener(previousOpener_);
    controller_.SetServerAddition({});
    controller_.SetGroupDialogs(nullptr);
    controller_.SetCommandWizards(nullptr);
    controller_.SetServerImageBrowser(nullptr);
    controller_.SetConnectDialogs(nullptr);
    MainWindowWithWizards::TearDown();
  }

  // Logs in again after a command that disconnected the server, as Connect would.
  void Reconnect() {
    CLVResponse response;
    const std::string password = storage_service::testing::ReadControlPassword(data_.path());
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", password, 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    controller_.UpdateHostInTree(host_);
  }

  ui::ToolBar& StandardBar() { return *frame_->FindToolBar(ConsoleCommandBars::kStandardBarId); }

  // The command entries of `menu` and its popups, in order.
  static void CollectEntries(const ui::Menu& menu, std::vector<Offer>& offers) {
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      if (const ui::Menu* popup = menu.GetSubMenu(i)) {
        CollectEntries(*popup, offers);
        continue;
      }
      const int id = menu.GetItemId(i);
      if (id <= 0) continue;
      offers.push_back({Place::kMenuBar, id, menu.GetCaption(i), menu.IsEnabledById(id)});
    }
  }

  SharedPtr<SnapinItem> Selected() { return Tree().GetSelectedItem(); }

  // The links of the selection's current page.
  std::vector<ui::markup::Element*> PageLinks(MarkupStatic** pane) {
    std::vector<ui::markup::Element*> links;
    *pane = nullptr;
    const SharedPtr<IConsoleSnapInView> page = frame_->GetDetailsView()->GetCurrentPage();
    if (auto* general = dynamic_cast<HostGeneralPage*>(page.Get())) *pane = &general->actions();
    if (*pane == nullptr) return links;
    const std::function<void(ui::markup::Element*)> walk = [&](ui::markup::Element* element) {
      if (element == nullptr) return;
      if (element->type_name() == "Hyperlink") links.push_back(element);
      for (size_t i = 0; i < element->child_count(); ++i) walk(element->child(i));
    };
    walk((*pane)->GetMarkupElement());
    return links;
  }

  std::vector<Offer> OffersOfSelection() {
    std::vector<Offer> offers;
    frame_->UpdateCommandBars();
    ui::ToolBar& bar = StandardBar();
    for (int i = 0; i < bar.GetControlCount(); ++i) {
      if (!bar.IsControlVisibleAt(i) || bar.GetControlId(i) <= 0) continue;
      offers.push_back({Place::kToolbar, bar.GetControlId(i), bar.GetCaptionAt(i), bar.IsControlEnabledAt(i)});
    }
    for (int i = 0; i < frame_->menu().GetItemCount(); ++i) {
      const std::string title = frame_->menu().GetCaption(i);
      if (title != "SERVER" && title != "TARGET") continue;
      CollectEntries(*frame_->menu().GetSubMenu(i), offers);
    }
    ui::Menu context;
    const SharedPtr<SnapinItem> item = Selected();
    if (item.Get() != nullptr && item->FillContextMenu(context, 0) && context.GetSubMenu(0) != nullptr) {
      std::vector<Offer> entries;
      CollectEntries(*context.GetSubMenu(0), entries);
      for (Offer& entry : entries) entry.place = Place::kContextMenu;
      offers.insert(offers.end(), entries.begin(), entries.end());
    }
    MarkupStatic* pane = nullptr;
    const std::vector<ui::markup::Element*> links = PageLinks(&pane);
    for (ui::markup::Element* link : links) offers.push_back({Place::kPageLink, 0, link->GetText(), true});
    return offers;
  }

  std::string NodeLists() {
    std::string lists;
    CLVResponse response;
    if (LumivaneFacade::GetListTargets(host_, &response, 0) == 0) lists += response.GetXmlText();
    if (LumivaneFacade::GetListDevice(host_, &response, 0) == 0) lists += response.GetXmlText();
    if (LumivaneFacade::GetListPermissions(host_, &response, 0) == 0) lists += response.GetXmlText();
    return lists;
  }

  Observed Observe(const ui::testing::ModalScript& script, const std::string& behind) {
    Observed seen;
    seen.modals = script.dialogs_shown().size() + script.task_dialogs_shown().size() +
                  script.file_dialogs_shown().size() + script.menus_shown().size();
    seen.nodeLists = NodeLists();
    seen.caughtUp = connection_->FindDeviceByName(behind).Get() != nullptr;
    seen.connectionState = connection_->GetState();
    seen.opened = opened_.size();
    return seen;
  }

  // Runs the offer as a user would and says what it did.
  std::string Drive(const Offer& offer, int serial) {
    // A device made on the node behind the console's back: a command that reads the node
    // brings it into the console's model.
    const std::string behind = "behind" + std::to_string(serial);
    EXPECT_TRUE(console_testing::AddImageFileDevice(host_, behind, "C:\\" + behind + ".img", 1));
    ui::testing::ModalScript script([](const std::string&) {});
    const Observed before = Observe(script, behind);
    switch (offer.place) {
      case Place::kToolbar:
      case Place::kMenuBar:
        frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(offer.id), 0);
        break;
      case Place::kContextMenu: {
        LVConsoleTreeCtrl& tree = Tree().tree_control();
        const int row = tree.GetFocusedRow();
        const ui::Rect cell = tree.GetCellRect(row, 0);
        script.AnswerMenu(offer.id);
        ui::testing::Click(tree, {cell.left + 10, (cell.top + cell.bottom) / 2}, ui::testing::MouseButton::kRight);
        break;
      }
      case Place::kPageLink: {
        MarkupStatic* pane = nullptr;
        PageLinks(&pane);
        ui::markup::Element* link = pane == nullptr ? nullptr : pane_testing::FindText(pane->GetMarkupElement(), "Hyperlink", offer.caption);
        EXPECT_NE(link, nullptr) << offer.caption;
        if (link != nullptr) ui::testing::Click(*pane, pane_testing::LinkCentreOf(*link));
        break;
      }
    }
    ui::ProcessPendingMessages();
    const Observed after = Observe(script, behind);
    std::string did;
    const std::size_t menus = offer.place == Place::kContextMenu ? 1 : 0;
    if (after.modals > before.modals + menus) did += " asked";
    // The lists of a node the console is still logged in to.
    if (after.nodeLists != before.nodeLists && after.connectionState == Connection::kConnected &&
        before.connectionState == Connection::kConnected) {
      did += " node";
    }
    if (after.caughtUp && !before.caughtUp) did += " read";
    if (after.connectionState != before.connectionState) did += " state";
    if (after.opened > before.opened) did += " opened";
    return did.empty() ? " nothing" : did;
  }

  // One line per offer: where, the command (a link's caption), and what it did or "disabled".
  std::vector<std::string> DriveAll(const std::string& caption, int kind) {
    Select(caption, kind);
    const std::vector<Offer> offers = OffersOfSelection();
    std::vector<std::string> lines;
    int serial = 0;
    for (const Offer& offer : offers) {
      std::string line = std::string(PlaceName(offer.place)) + " " +
                         (offer.place == Place::kToolbar || offer.place == Place::kMenuBar ? std::to_string(offer.id)
                                                                                            : offer.caption);
      if (!offer.enabled) {
        line += " disabled";
      } else {
        Select(caption, kind);
        line += Drive(offer, ++serial);
        if (!LumivaneFacade::IsConnected(host_) || connection_->GetState() != Connection::kConnected) Reconnect();
      }
      lines.push_back(line);
    }
    return lines;
  }

  ConnectDialogs connectDialogs_;
  ServerImageBrowser imageBrowser_;
  ConsoleCommandWizards commandWizards_;
  ConsoleGroupDialogs groupDialogs_;
  ui::DesktopOpener previousOpener_;
  std::vector<std::string> opened_;
};

// What each offer did, in the order the window offers them: "read" (the console's model caught
// up with the node), "state" (the connection), "node" (the node's lists), "asked" (a dialog,
// wizard or question opened; the test cancels it), "opened" (the help page handed to the
// desktop), or "disabled". The commands every selection of a connected server shares:
const std::vector<std::string> kToolbarOffers = {
    "toolbar 32843 read",  // Refresh
    "toolbar 32885 disabled",  // Connect
    "toolbar 32886 state",  // Disconnect
    "toolbar 32801 asked",  // Add Server
    "toolbar 32840 asked",  // Remove Server
    "toolbar 32875 asked",  // Add Device
    "toolbar 34137 asked",  // Add Device (advanced): the server row's own
};
const std::vector<std::string> kMenuBarOffers = {
    "toolbar 33001 opened",  // Help
    "menu 32895 asked",  // Add Server
    "menu 32896 asked",  // Remove Server
    "menu 32897 disabled",  // Connect
    "menu 32898 state",  // Disconnect
    "menu 33958 asked",  // Host Groups Manager
    "menu 32905 disabled",  // Location (of a server not connected)
    "menu 32906 disabled",  // Authentication (of a server not connected)
    "menu 32907 asked",  // Binding Interface
    "menu 32908 asked",  // Authentication
    "menu 31892 asked",  // Add Target
    "menu 32892 disabled",  // Remove Target: no target selected on a page
    "menu 32891 asked",  // Add Device
    "menu 31893 disabled",  // Remove Device: no device selected on a page
    "menu 33392 asked",  // Target Groups Manager
    "menu 32893 read",  // Refresh
};

std::vector<std::string> OffersOf(std::vector<std::string> first, const std::string& button,
                                const std::vector<std::string>& rest) {
  first.push_back(button);
  first.insert(first.end(), kMenuBarOffers.begin(), kMenuBarOffers.end());
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

TEST_F(OfferedCommands, OfAServerEachEnabledOneDoesItsWork) {
  const std::vector<std::string> expected = OffersOf(kToolbarOffers, "toolbar 32873 disabled",  // Remove Target
                                                   {
                                                       "context Connect disabled",
                                                       "context Disconnect state",
                                                       "context Remove Server asked",
                                                       "context General disabled",  // Move to: no other group
                                                       "context Add Target asked",
                                                       "context Add Device asked",
                                                       "context Add Device (advanced) asked",
                                                       "context Add Control Device asked",
                                                       "context Target Groups Manager asked",
                                                       "context Refresh read",
                                                       // The page's links: the enabled entries of the menu.
                                                       "link Disconnect state",
                                                       "link Remove Server asked",
                                                       "link Add Target asked",
                                                       "link Add Device asked",
                                                       "link Add Device (advanced) asked",
                                                       "link Add Control Device asked",
                                                       "link Target Groups Manager asked",
                                                       "link Refresh read",
                                                   });
  EXPECT_EQ(DriveAll(host_.GetValueText(), SnapinItem::kServer), expected);
}

TEST_F(OfferedCommands, OfATargetEachEnabledOneDoesItsWork) {
  const std::vector<std::string> expected = OffersOf(kToolbarOffers, "toolbar 32873 asked",  // Remove Target
                                                   {
                                                       "context Add New Device to Target asked",
                                                       "context Add Existing Device to Target asked read",
                                                       "context Add Control Device asked",
                                                       "context Remove Target asked",
                                                       "context Force Remove Target asked",
                                                       "context Add Target asked",
                                                       "context General disabled",  // Move to: no other group
                                                       "context Refresh read",
                                                   });
  EXPECT_EQ(DriveAll(kOfferedTarget, SnapinItem::kTarget), expected);
}

TEST_F(OfferedCommands, OfADeviceEachEnabledOneDoesItsWork) {
  const std::vector<std::string> expected = OffersOf(kToolbarOffers, "toolbar 32841 asked",  // Remove Device
                                                   {
                                                       "context Remove Device asked",
                                                       "context Force remove Device asked",
                                                       "context Attach to Target asked read",
                                                       std::string("context Detach from Target ") + kOfferedTarget + " node read",
                                                       // The image-file plug-in's Properties shows the pages
                                                       // of the device the tree has selected already, and its
                                                       // Refresh reads again a device the node did not change
                                                       // (their own test watches both work); its Remove Device,
                                                       // greyed while the device is on a target, is left out.
                                                       "context Properties nothing",
                                                       "context Refresh nothing",
                                                   });
  EXPECT_EQ(DriveAll(kOfferedDevice, SnapinItem::kDevice), expected);
}

// The removals the window offers, confirmed as a user confirms them: each does its work on the
// node, read back from the node's own lists, and a question answered No or Cancel leaves the
// node as it was.
TEST_F(OfferedCommands, RemovalsDoTheirWorkOnTheNodeWhenConfirmed) {
  // The target's second question, of its devices: Remove, "No, detach and keep Devices", Cancel.
  constexpr int kRemoveAll = 30;
  constexpr int kKeepDevices = 31;
  constexpr int kCancel = 32;
  struct Case {
    const char* what;
    int kind;          // what is selected: the case's target or device
    Place place;
    int command;       // the toolbar button, or the context menu entry
    std::vector<int> answers;
    bool targetGone;
    bool deviceGone;
  };
  const Case cases[] = {
      {"toolbar Remove Target, Remove", SnapinItem::kTarget, Place::kToolbar, 32873, {ui::id::kYes, kRemoveAll}, true, true},
      {"context Remove Target, keep devices", SnapinItem::kTarget, Place::kContextMenu, 32870, {ui::id::kYes, kKeepDevices},
       true, false},
      {"context Force Remove Target, Remove", SnapinItem::kTarget, Place::kContextMenu, 32872, {ui::id::kYes, kRemoveAll},
       true, true},
      {"context Remove Target, Cancel", SnapinItem::kTarget, Place::kContextMenu, 32870, {ui::id::kYes, kCancel}, false,
       false},
      {"context Remove Target, No", SnapinItem::kTarget, Place::kContextMenu, 32870, {ui::id::kNo}, false, false},
      {"toolbar Remove Device, Yes", SnapinItem::kDevice, Place::kToolbar, 32841, {ui::id::kYes}, false, true},
      {"context Remove Device, Yes", SnapinItem::kDevice, Place::kContextMenu, 32838, {ui::id::kYes}, false, true},
      {"context Force remove Device, Yes", SnapinItem::kDevice, Place::kContextMenu, 32884, {ui::id::kYes}, false, true},
      {"context Remove Device, No", SnapinItem::kDevice, Place::kContextMenu, 32838, {ui::id::kNo}, false, false},
  };
  int serial = 0;
  for (const Case& c : cases) {
    const std::string target = "iqn.2026-12.local.lumivane:removal" + std::to_string(++serial);
    const std::string device = "removaldisk" + std::to_string(serial);
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, device, "C:\\" + device + ".img", 1)) << c.what;
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, target, "", false, "", 0), 0);
    ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, target, device, 0), 0);
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    controller_.UpdateHostInTree(host_);
    Select(c.kind == SnapinItem::kTarget ? target : device, c.kind);

    ui::testing::ModalScript script([](const std::string&) {});
    for (const int answer : c.answers) script.AnswerTaskDialog(ui::testing::PressButton(answer));
    if (c.place == Place::kToolbar) {
      frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(c.command), 0);
    } else {
      LVConsoleTreeCtrl& tree = Tree().tree_control();
      const ui::Rect cell = tree.GetCellRect(tree.GetFocusedRow(), 0);
      script.AnswerMenu(c.command);
      ui::testing::Click(tree, {cell.left + 10, (cell.top + cell.bottom) / 2}, ui::testing::MouseButton::kRight);
    }
    ui::ProcessPendingMessages();
    EXPECT_EQ(script.task_dialogs_shown().size(), c.answers.size()) << c.what << ": its questions";
    const std::string lists = NodeLists();
    EXPECT_EQ(lists.find(target) == std::string::npos, c.targetGone) << c.what;
    EXPECT_EQ(lists.find("<DeviceName><![CDATA[" + device + "]]>") == std::string::npos, c.deviceGone) << c.what;
  }
}

}  // namespace
