// A target's permission and session panels in a real window: the count and the empty text of a
// target without permissions, rows only for the target's own permissions, collapsing and
// expanding by the header's image, the desired height, the links that show under the pointer,
// and the initiator rows' ids and icon.
#include "console/pages/permissions/permission_list_items.h"
#include "console/pages/permissions/initiator_list_items.h"

#include <gtest/gtest.h>

#include <string>

#include "console/model/connection.h"
#include "console/model/initiator.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

// Written in lower case on purpose for the row test, which also adds a permission under the same
// name in capitals.
constexpr char kPanelTarget[] = "iqn.2026-12.local.lumivane:panels";

// Every permission made here has the same local secret, so a test can search a row's markup for
// it. A peer name brings a fixed peer secret with it; without one both stay empty.
SharedPtr<Permission> Owned(const std::string& target, const std::string& name, const std::string& peer = "") {
  return SharedPtr<Permission>(new Permission(
      "id-" + name, target, CHAPAuthenticationDescriptor(name, "secretsecret12", peer, peer.empty() ? "" : "peersecret1234")));
}

// Puts both panels of one target into the same host window, one above the other. They share
// target_, so a test adds entries to it and then calls Rebuild to see them in a panel.
class PermissionsPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    // The target comes from a parsed response and is looked up in the connection, so the panels
    // work on the model's own object.
    connection_->SetTargets("<response><Target><TargetName>" + std::string(kPanelTarget) + "</TargetName></Target></response>");
    target_ = connection_->FindTarget(kPanelTarget);
    ASSERT_NE(target_.Get(), nullptr);
    ASSERT_TRUE(permissions_.Create(&host_, 4091, ui::Rect::FromSize(0, 0, 900, 200)));
    ASSERT_TRUE(initiators_.Create(&host_, 4090, ui::Rect::FromSize(0, 220, 900, 200)));
    permissions_.SetTarget(target_);
    initiators_.SetTarget(target_);
  }
  // The markup source of the header, in which the tests search for fragments. Those fragments must
  // match character for character, spaces and quotes included.
  std::string Header(TargetListPanel& panel) { return panel.header().GetMarkupText(); }

  HostWindow host_{900, 440};
  SharedPtr<Connection> connection_{new Connection(HostID("", "127.1.0.9", "3261"), {}, "root", {}, false)};
  SharedPtr<Target> target_;
  PermissionListItems permissions_;
  InitiatorListItems initiators_;
};

TEST_F(PermissionsPanels, ATargetWithoutPermissionsShowsNoneAndAnEmptyText) {
  permissions_.Rebuild();
  // A null element would mean the header's markup gave no element tree, so the text is printed to
  // show what was built.
  ASSERT_NE(permissions_.header().GetMarkupElement(), nullptr) << Header(permissions_);
  EXPECT_NE(Header(permissions_).find("CHAP Permissions <TextBlock Margin='0, 0, 0, -2' FontSize='16' "
                                      "Foreground='#a1a1a1'>(0)</TextBlock>"),
            std::string::npos);
  EXPECT_EQ(permissions_.list().GetRowCount(), 0);
  EXPECT_EQ(permissions_.list().no_items_text(), "No CHAP Permissions configured");
  EXPECT_EQ(initiators_.list().no_items_text(), "No iSCSI Sessions");
}

TEST_F(PermissionsPanels, EveryEntryCountsButOnlyTheTargetsOwnBecomeRows) {
  // Four entries for the two rules: the target's own name, the same name in capitals, another
  // target, and no target. The header counts 4, while only the first two become rows, as target
  // names are compared without regard to case.
  target_->AddPermission(Owned(kPanelTarget, "own <one>", "peer"));
  target_->AddPermission(Owned("IQN.2026-12.LOCAL.LUMIVANE:PANELS", "own two"));
  target_->AddPermission(Owned("iqn.2026-12.local.lumivane:other", "elsewhere"));
  target_->AddPermission(Owned("", "server wide"));
  permissions_.Rebuild();
  EXPECT_NE(Header(permissions_).find(">(4)</TextBlock>"), std::string::npos);
  ASSERT_EQ(permissions_.list().GetRowCount(), 2);
  EXPECT_EQ(permissions_.list().GetRow(0)->record->GetItem(0)->text, "own <one>");
  const std::string row = permissions_.list().GetRow(0)->record->GetItem(0)->markup;
  EXPECT_NE(row.find("own &lt;one&gt;"), std::string::npos) << "a name stays text";
  // A row carries two tags, each a number, a colon and the permission's id. The id contains the
  // name here, so it has to be escaped as well or the angle brackets would break the markup.
  EXPECT_NE(row.find("Tag='5000:id-own &lt;one&gt;'"), std::string::npos);
  EXPECT_NE(row.find("Tag='6000:id-own &lt;one&gt;'"), std::string::npos);
  EXPECT_EQ(row.find("secretsecret12"), std::string::npos) << "no secret in a row";
  // The second permission has no peer, and its row says so in words instead of leaving a gap.
  EXPECT_NE(permissions_.list().GetRow(1)->record->GetItem(0)->markup.find("Not specified"), std::string::npos);
  EXPECT_EQ(row.find("Visibility='Visible'"), std::string::npos) << "the links wait for the pointer";

  // The pointer over a row shows its links; over the other row, the first hides them again.
  permissions_.LayoutChildren();
  const ui::Rect first = permissions_.list().GetRowRect(0);
  permissions_.list().OnPointerMoved({first.left + 5, first.top + 3});
  EXPECT_NE(permissions_.list().GetRow(0)->record->GetItem(0)->markup.find("Visibility='Visible'"), std::string::npos);
  const ui::Rect second = permissions_.list().GetRowRect(1);
  permissions_.list().OnPointerMoved({second.left + 5, second.top + 3});
  EXPECT_EQ(permissions_.list().GetRow(0)->record->GetItem(0)->markup.find("Visibility='Visible'"), std::string::npos);
  EXPECT_NE(permissions_.list().GetRow(1)->record->GetItem(0)->markup.find("Visibility='Visible'"), std::string::npos);

  // Checks the way back from a row to its permission: the second row must give the second entry
  // added.
  permissions_.list().SelectRow(1);
  const auto selected = permissions_.GetSelectedPermissions();
  ASSERT_EQ(selected->size(), 1u);
  EXPECT_EQ((*selected)[0]->GetData().GetLocalName(), "own two");
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, controls_testing::ScreenshotPath("target_permissions_panel", "permissions")));
}

TEST_F(PermissionsPanels, TheHeaderImageCollapsesAndExpandsKeepingTheRows) {
  target_->AddPermission(Owned(kPanelTarget, "alpha"));
  permissions_.Rebuild();
  // Kept as the reference for the collapsed height, which must be smaller, and for the height
  // after expanding, which must be equal.
  const int expanded = permissions_.GetDesiredHeight();
  EXPECT_NE(Header(permissions_).find("Source='res://#33938'"), std::string::npos);

  ui::markup::Element* image = nullptr;
  // Walks the header's element tree depth first and keeps the first Image tagged "2". The pointer
  // is cleared at the start, because a result from an earlier call would end the walk at once. The
  // walk is a std::function so that it can call itself.
  const auto findToggle = [&] {
    image = nullptr;
    std::function<void(ui::markup::Element*)> walk = [&](ui::markup::Element* e) {
      if (e == nullptr || image != nullptr) return;
      if (e->type_name() == "Image" && e->tag() == "2") image = e;
      for (size_t i = 0; i < e->child_count(); ++i) walk(e->child(i));
    };
    walk(permissions_.header().GetMarkupElement());
    return image != nullptr;
  };
  // The image has usable bounds only after layout and the pending messages, and the click below is
  // aimed at their centre.
  permissions_.LayoutChildren();
  ui::ProcessPendingMessages();
  ASSERT_TRUE(findToggle());
  // Copied before the click, because the toggle builds the header anew and the element should not
  // be read after that.
  const ui::Rect at = image->bounds();
  ui::testing::Click(permissions_.header(), {(at.left + at.right) / 2, (at.top + at.bottom) / 2});
  EXPECT_TRUE(permissions_.collapsed()) << "a click on the header's image";
  EXPECT_NE(Header(permissions_).find("Source='res://#33937'"), std::string::npos);
  EXPECT_EQ(Header(permissions_).find("Target CHAP Name"), std::string::npos);
  EXPECT_EQ(permissions_.list().GetRowCount(), 1) << "the rows stay, hidden";
  EXPECT_FALSE(permissions_.list().IsVisible());
  EXPECT_LT(permissions_.GetDesiredHeight(), expanded) << "the header shrank; the hidden rows still count";
  // The header's height plus 10 would be all that is left if the hidden row were not counted.
  EXPECT_GT(permissions_.GetDesiredHeight(), permissions_.header().MeasureContent(MarkupStatic::kUnlimited, MarkupStatic::kUnlimited).height + 10);

  // An element of another tag rebuilds without toggling.
  ui::markup::EventArgs args;
  ui::markup::Element& other = *permissions_.header().GetMarkupElement();
  // Calls the handler by name with the header's root element as the sender. The panel is collapsed
  // at this point, so a wrong toggle would show as an expanded panel.
  permissions_.header().context().InvokeNamed("OnDrawInitiatorPanel", other, args);
  EXPECT_TRUE(permissions_.collapsed());

  permissions_.SetExpanded(true);
  EXPECT_FALSE(permissions_.collapsed());
  EXPECT_TRUE(permissions_.list().IsVisible());
  EXPECT_EQ(permissions_.GetDesiredHeight(), expanded);
}

TEST_F(PermissionsPanels, InitiatorRowsTakeTheirIdsByPositionAndOneIcon) {
  target_->AddInitiator(SharedPtr<Initiator>(new Initiator("iqn.1993-08.org.debian:01:first")));
  // An empty entry in the middle separates the three numberings: it is counted in the header and
  // uses up an id, but gets no row.
  target_->AddInitiator(SharedPtr<Initiator>());
  target_->AddInitiator(SharedPtr<Initiator>(new Initiator("iqn.1993-08.org.debian:01:<third>")));
  initiators_.Rebuild();
  EXPECT_NE(Header(initiators_).find(">(3)</TextBlock>"), std::string::npos);
  ASSERT_EQ(initiators_.list().GetRowCount(), 2);
  // Ids are 3001 plus the position in the target's list, so positions 0, 1 and 2 give 3001, 3002
  // and 3003.
  EXPECT_EQ(initiators_.GetRowInitiator(3001)->GetName(), "iqn.1993-08.org.debian:01:first");
  EXPECT_EQ(initiators_.GetRowInitiator(3002).Get(), nullptr) << "an empty entry uses up its id";
  EXPECT_EQ(initiators_.GetRowInitiator(3003)->GetName(), "iqn.1993-08.org.debian:01:<third>");
  // The second row is the third entry, so its tag holds 3003. Deriving the id from the row index
  // would give 3002 here.
  EXPECT_NE(initiators_.list().GetRow(1)->record->GetItem(0)->markup.find("Tag='7000:3003'"), std::string::npos);
  EXPECT_NE(initiators_.list().GetRow(1)->record->GetItem(0)->markup.find("01:&lt;third&gt;"), std::string::npos);
  EXPECT_EQ(initiators_.list().GetRow(0)->record->GetItem(0)->icon, 277u);
  EXPECT_EQ(initiators_.list().GetRow(1)->record->GetItem(0)->icon, 277u);
  // The separator line is the panel's width less 75; a narrow panel still builds its minimum.
  EXPECT_NE(Header(initiators_).find("Width='825' Background"), std::string::npos);
  // The panel is 900 wide at first, and 900 less 75 is the 825 checked above. At 200 the same sum
  // gives 125, yet the header's column stays at 231. Move alone renews the header; no Rebuild is
  // called.
  initiators_.Move(ui::Rect::FromSize(0, 220, 200, 200));
  EXPECT_NE(Header(initiators_).find("<ColumnDefinition Width='231' />"), std::string::npos);
}

}  // namespace
