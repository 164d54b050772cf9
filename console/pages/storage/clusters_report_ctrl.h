#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/model/storage_descriptor.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_control.h"

class Connection;
class SnapinItem;
namespace ui::markup {
class Element;
struct EventArgs;
}  // namespace ui::markup

// A cluster's clustered storages as a matrix: a row per storage with its alias and state, and a
// column per server of the cluster (in the cluster's node order) whose cell names the role of
// that server's node ("Synchronous", "Witness", ...; an empty cell where the storage has none).
// The alias selects the storage in the tree, a server's header the server under the cluster, a
// node's role the node's target. Columns and rows are rebuilt from the model at every SetItem;
// every server text is escaped. UI thread; the cluster page owns it.
class ClustersReportCtrl : public ui::ReportControl {
 public:
  static constexpr int kServerColumnWidth = 150;
  static constexpr int kStateImage = 1001;
  // The hyperlink tags of the cells (a server header's tag is its server's display text).
  static constexpr const char* kAliasTag = "#storage:";
  static constexpr const char* kNodeTag = "#node:";

  ClustersReportCtrl();
  ~ClustersReportCtrl() override;

  bool Create(ui::Window* parent, int id, const ui::Rect& rect);

  // Rebuilds the columns and adds a row per clustered storage of the item's cluster; the owner
  // populates afterwards. An empty item leaves no column and no row.
  void SetItem(const SharedPtr<SnapinItem>& item);
  // Removes the rows (and with `withColumns` the columns and their servers).
  void Clear(bool withColumns);

  // A server column's caption: "address(name)", the address or the name alone.
  static std::string ServerCaption(const Connection& connection);

  const SharedPtr<SnapinItem>& item() const { return item_; }
  // The server of a column (empty for the leading ones).
  SharedPtr<Connection> ColumnServer(int column) const;
  const std::vector<SharedPtr<StorageDescriptor>>& storages() const { return storages_; }

 private:
  void BuildColumns();
  void AddStorageRow(const SharedPtr<StorageDescriptor>& storage);
  void OnHyperlinkClick(ui::markup::Element& sender, ui::markup::EventArgs& args);
  void SelectStorage(size_t row);
  void SelectServer(const std::string& hostText);
  void SelectNode(size_t row, int column);

  SharedPtr<SnapinItem> item_;
  std::map<int, SharedPtr<Connection>> columnServers_;
  std::vector<SharedPtr<StorageDescriptor>> storages_;
  int leadingColumns_ = 0;
};
