#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"

class IConsoleControlsViewController;
class SnapinItem;
namespace ui {
struct NotifyReport;
}

// Which devices the list shows.
enum DeviceListFilter { All = 0, Attached = 1, NonAttached = 2 };

// The report list of a server's devices as a two-level tree: every device without a parent
// device is a top-level row, and the device it names as its storage is its one child row. The
// columns are the displayed fields of the server's "Devices" item (kind 2200); the rows can be
// kept to the devices on a target or to those on none. A pass-through (SPTI) device without a
// target is never listed. Delete removes the selected top-level device through its own tree
// item; a child row's storage device is not removed that way. The list changes nothing else
// and shows no message. UI thread; the page owns it.
class CDevicesListView : public ui::ReportControl, public ILocalizable {
 public:
  // The tree item command that removes a device.
  static constexpr unsigned kRemoveDeviceCommand = 32838;
  using ItemList = std::vector<SharedPtr<SnapinItem>>;

  CDevicesListView();
  ~CDevicesListView() override;

  // Creates the list and takes its keys, selection and double clicks from `parent`'s notices.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  // Told of every selection change (code 1); null: nobody is.
  void SetController(IConsoleControlsViewController* controller) { controller_ = controller; }
  // Takes effect at the next fill; a value outside DeviceListFilter keeps no row.
  void SetFilter(int filter) { filter_ = filter; }
  int filter() const { return filter_; }

  // Keeps `item`, builds the columns on first use and fills the rows.
  void SetHostItem(const SharedPtr<SnapinItem>& item);
  // Rebuilds every row, every record id and every icon from the server's current devices.
  void FillRecords();
  // Rebuilds the rows and selects and focuses the row at the focused row's old position, when
  // there still is one.
  void RefreshKeepingFocus();
  // The tree item of the first selected row; empty for none.
  SharedPtr<SnapinItem> GetSelectedItem() const;
  // The tree items of the selected rows in order (rows without one skipped); never null.
  SharedPtr<ItemList> GetSelectedItems() const;
  // The tree item of a record id of the current fill; empty for an unknown id.
  SharedPtr<SnapinItem> GetItemOfRecord(unsigned recordId) const;

  // The column captions by field key and the rows in the current language.
  void Localize() override;

 protected:
  // Removes the device of a top-level row through its tree item (command 32838).
  virtual void RemoveDevice(const SharedPtr<SnapinItem>& item);

 private:
  void BuildColumns();
  SharedPtr<SnapinItem> ItemOfRow(int row) const;
  intptr_t OnKeyDown(const ui::NotifyReport& notice);

  std::map<std::string, int> columnIndexes_;
  std::map<unsigned, SharedPtr<SnapinItem>> records_;
  SharedPtr<SnapinItem> hostItem_;
  int filter_ = All;
  IConsoleControlsViewController* controller_ = nullptr;
  ui::ImageManager icons_;
};
