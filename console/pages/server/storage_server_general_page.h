#pragma once

#include <string>

#include "console/pages/controls/no_flick_image.h"
#include "console/shell/panes/console_actions_pane.h"
#include "console/shell/panes/console_header_pane.h"
#include "console/shell/panes/console_markup_separator.h"
#include "console/shell/panes/console_properties_pane.h"
#include "console/shell/panes/plain_page.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/scroll_view.h"

struct BackupServerVersionInfo;

namespace ui::markup {
class Element;
struct EventArgs;
}  // namespace ui::markup

// The "General" tab of a backup server (page 1249): a header "Backup Server(name)", rows of the
// server's address and port while it is not connected or of the console's, the server's and the
// common interface's versions while it is, a picture, and the "Common Tasks" links that hand
// connect, disconnect, storage pool configuration and the backup and restore wizards to the
// backup actions. Every fill reads the backup server from the model anew; a server the model no
// longer holds leaves the rows empty and only Connect shown. UI thread; the details view owns it.
class StorageServerGeneralPage : public PlainPage<ui::ScrollView> {
 public:
  static constexpr int kPageId = 1249;
  static constexpr int kHeaderId = 33921;
  static constexpr int kPropertiesId = 1250;
  static constexpr int kSeparatorId = 1169;
  static constexpr int kTasksId = 1252;
  static constexpr int kPictureId = 1230;
  static constexpr unsigned kPicture = 33694;
  // Row ids.
  static constexpr int kAddressRow = 1;
  static constexpr int kPortRow = 2;
  static constexpr int kConsoleVersionRow = 3;
  static constexpr int kServerVersionRow = 4;
  static constexpr int kInterfaceVersionRow = 5;
  // Task ids, the backup server item's menu commands.
  static constexpr unsigned kConnectTask = 33434;
  static constexpr unsigned kDisconnectTask = 33401;
  static constexpr unsigned kConfigurePoolTask = 33422;
  static constexpr unsigned kBackupWizardTask = 33697;
  static constexpr unsigned kRestoreWizardTask = 33425;
  // The task pane's sizes without and with a connection.
  static constexpr ui::Size kDisconnectedTasksSize{350, 135};
  static constexpr ui::Size kConnectedTasksSize{350, 260};

  StorageServerGeneralPage();
  ~StorageServerGeneralPage() override;

  // Creates the page's window (hidden, id 1249) and its children as children of `parent`;
  // false when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem takes the item's server identity and fills the page when it
  // has one; UpdateItem and activating the tab fill it again.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override { UpdateItem({}); }
  std::string GetPageTitle() const override { return caption_; }
  int GetPageId() const override { return kPageId; }

  // ILocalizable: the caption, the row captions, the title and the links; fills the rows again.
  void Localize() override;

  // A click in the task pane: a link runs its backup action and the click is handled.
  void OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args);

  // "%d.%d.%d.%u" of the three version bytes at `offset` and the build at `offset` + 4.
  static std::string VersionText(const BackupServerVersionInfo& info, std::size_t offset);

  const ConsoleHeaderPane& header() const { return header_; }
  ConsolePropertiesPane& properties() { return properties_; }
  ConsoleTaskPane& tasks() { return tasks_; }
  const CNoFlickImage& picture() const { return picture_; }

 private:
  struct Texts {
    std::string address, port, consoleVersion, serverVersion, interfaceVersion;
  };

  void UpdateProperties();
  void UpdateTasks();

  HostID server_;
  std::string caption_;
  Texts texts_;
  ConsoleHeaderPane header_;
  ConsolePropertiesPane properties_;
  ConsoleMarkupSeparator separator_;
  ConsoleTaskPane tasks_;
  CNoFlickImage picture_;
};
