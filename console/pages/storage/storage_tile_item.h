#pragma once

#include <string>

#include "console/model/storage_descriptor.h"
#include "console/pages/controls/markup_static.h"
#include "foundation/memory/shared_ptr.h"

class StorageTileItem;

// Receives a tile's presses. UI thread.
class IStorageTileViewController {
 public:
  virtual ~IStorageTileViewController() = default;
  virtual void OnTileClicked(StorageTileItem* tile) = 0;
};

// One node of a clustered storage as a tile: its server's address and port as the title, rows
// with the address, the port and the server's authentication mode, and a strip of the server
// configuration page's task icons (each icon's Tag is the task's id). Any press on the tile
// reaches the controller before the markup sees it (so a press on an icon of an unselected tile
// selects the tile first); while the pointer is over it its borders turn grey. Every server
// text is escaped. UI thread; the tile control owns it.
class StorageTileItem : public MarkupStatic {
 public:
  static constexpr int kPageWidth = 364;
  static constexpr int kCaptionColumnWidth = 130;
  static constexpr int kValueColumnWidth = 200;
  static constexpr unsigned kTitleIcon = 33922;

  ~StorageTileItem() override { Destroy(); }

  void SetController(IStorageTileViewController* controller) { controller_ = controller; }
  void SetNode(const SharedPtr<StorageNodeDescriptor>& node) { node_ = node; }
  const SharedPtr<StorageNodeDescriptor>& GetNode() const { return node_; }

  // The tile's markup; empty without a node.
  std::string BuildMarkup() const;
  // Shows the tile drawn selected or not; without a node it shows nothing and is not selected.
  void Render(bool selected);
  // The size the tile's markup needs without limits.
  ui::Size CalcSize();

  bool selected() const { return selected_; }
  bool hovered() const { return hovered_; }

 protected:
  void BeforeMarkupPointer(uint32_t message, ui::Point position) override;

 private:
  SharedPtr<StorageNodeDescriptor> node_;
  IStorageTileViewController* controller_ = nullptr;
  bool selected_ = false;
  bool hovered_ = false;
};

// The text of a server authentication type: "Anonymous", "Basic", "CHAP", "CHAP ( Mutual CHAP )",
// empty for any other, in the current language.
std::string ServerAuthenticationModeText(int type);
