#pragma once

#include <functional>
#include <string>

#include "console/pages/controls/no_flick_image.h"
#include "console/shell/panes/console_actions_pane.h"
#include "console/shell/panes/console_markup_separator.h"
#include "console/shell/panes/console_text_pane.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/window/scroll_view.h"

namespace ui::markup {
class Element;
struct EventArgs;
}  // namespace ui::markup

// The "General" tab of the backup servers folder (page 4080): an introduction, a line, the
// "Common Tasks" links that add an ESX or a Hyper-V server or a backup server and, while no
// installer package of the backup product lies beside the console, open its download page, and a
// picture. The links are made anew at every showing, so a package that comes or goes is
// followed; the line and the links stay below the introduction whatever its length in the
// language. UI thread; the details view owns it.
class BackupInfrastructureGeneralPage : public PlainPage<ui::ScrollView> {
 public:
  static constexpr int kPageId = 4080;
  static constexpr int kTextId = 4010;
  static constexpr int kSeparatorId = 4012;
  static constexpr int kTasksId = 4013;
  static constexpr int kPictureId = 4014;
  static constexpr unsigned kPicture = 33418;
  static constexpr unsigned kAddEsxTask = 33813;
  static constexpr unsigned kAddHyperVTask = 33814;
  static constexpr unsigned kInstallTask = 33780;
  static constexpr unsigned kDownloadTask = 33689;
  static constexpr ui::Size kTasksWithPackageSize{500, 420};
  static constexpr ui::Size kTasksWithDownloadSize{500, 490};
  // Whether an installer package of the backup product is at hand.
  using InstallerCheck = std::function<bool()>;

  BackupInfrastructureGeneralPage();
  ~BackupInfrastructureGeneralPage() override;

  // Creates the page's window (hidden, id 4080) and its children as children of `parent`;
  // false when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem makes the links anew; nothing else follows the item.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>&) override {}
  void OnPageActivate() override {}
  std::string GetPageTitle() const override { return caption_; }
  int GetPageId() const override { return kPageId; }

  // ILocalizable: the caption, the introduction and the links; the line and links follow the
  // introduction's new height.
  void Localize() override;

  void OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args);

  // Replaces the look for the installer packages beside the console (either platform's); an
  // empty check restores it.
  void SetInstallerCheck(InstallerCheck check);

  ConsoleTextPane& text() { return text_; }
  ConsoleMarkupSeparator& separator() { return separator_; }
  ConsoleTaskPane& tasks() { return tasks_; }
  const CNoFlickImage& picture() const { return picture_; }

 private:
  void RecalcLayout();

  std::string caption_;
  InstallerCheck installerCheck_;
  ConsoleTextPane text_;
  ConsoleMarkupSeparator separator_;
  ConsoleTaskPane tasks_;
  CNoFlickImage picture_;
};
