#pragma once

#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/shell/panes/console_contex_menu_pane_ex.h"
#include "console/shell/panes/console_header_pane.h"
#include "console/shell/panes/titled_page.h"
#include "platform/ui/window/scroll_view.h"

class StorageDescriptor;
namespace ui::markup {
class Element;
}

// The "General" tab of a clustered storage (page 4085): a header with the storage's icon and
// name; two links, connect the storage on the cluster's servers and extend its size, both
// active only while every node is synchronised (a storage without nodes is not); and the
// properties: size (with an "Extend..." link that stays active), serial id (with a link that
// copies exactly that id to the clipboard), synchronisation status, storage type and the cache
// mode and size. Everything is read from the storage's nodes at every SetItem and every server
// text is escaped; the commands go to the tree item. UI thread; the details view owns it.
class ClusteredStoragePage : public TitledPage<ui::ScrollView, 4085> {
 public:
  static constexpr int kHeaderId = 4092;
  static constexpr int kActionsId = 33920;
  static constexpr int kPropertiesHeaderId = 34115;
  static constexpr int kPropertiesId = 34114;
  static constexpr unsigned kConnectCommand = 34114;
  static constexpr unsigned kExtendCommand = 34118;
  static constexpr int kCopySerialLink = 34119;
  static constexpr int kHeaderIcon = 33915;

  ClusteredStoragePage();
  ~ClusteredStoragePage() override;

  // Creates the page's window (hidden) and its panes as children of `parent`; false, and no
  // pane made, when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. The page shows the model as it was when the item was set: an update
  // alone changes nothing.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>&) override {}
  void Localize() override;

  const SharedPtr<SnapinItem>& item() const { return item_; }
  MarkupStatic& header() { return header_; }
  ConsoleContexMenuPaneEx& actions() { return actions_; }
  ConsoleHeaderPane& propertiesHeader() { return propertiesHeader_; }
  MarkupStatic& properties() { return properties_; }

  // The markup of the properties block for `storage` in a block `width` pixels wide.
  static std::string PropertiesMarkup(const StorageDescriptor& storage, int width);
  // A storage size in the largest unit of MB, GB and TB that it fills at least once.
  static std::string SizeText(uint64_t bytes);

 protected:
  void OnSize(int width, int height) override;

 private:
  void ShowItem();
  void ShowHeader();
  void ShowActions();
  void ShowProperties();
  void RecalcLayout();
  void OnPropertyLink(const ui::markup::Element& link, int tag);
  const StorageDescriptor* Storage() const;

  SharedPtr<SnapinItem> item_;
  MarkupStatic header_;
  ConsoleContexMenuPaneEx actions_;
  ConsoleHeaderPane propertiesHeader_;
  MarkupStatic properties_;
};
