#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/dialogs/server/lan_discovery_scan.h"
#include "console/services/localization/localizable.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class WaitDialogThread;
namespace ui {
class ListView;
struct NotifyListView;
}

// The "Discovery" page of the add-server dialog (template 1187): a scan finds the storage
// services on the local network (within an optional address range), lists them with their
// address, name, port and product, and lets the administrator tick the servers to add and
// select one to copy into the dialog's host fields (WM_APP + 10 to the page's grandparent).
// Servers the console holds already are grey and cannot be selected, but can be ticked.
//
// The scan runs on a thread of the page's own behind a wait window; the thread touches only the
// page's result list and its stop flag and posts WM_APP + 8 when it ends; the page reads the
// results only then, and stops and joins the thread before they are freed (so a page closed
// during a scan does not wait out the scan's windows). UI thread, except where noted.
class CDialogSelectHost : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 1187;
  static constexpr uint32_t kScanFinished = 0x8000 + 8;       // WM_APP + 8
  static constexpr uint32_t kServerSelected = 0x8000 + 10;    // WM_APP + 10, to the grandparent
  static constexpr int kList = 3001;
  static constexpr int kScanButton = 3082;
  // The scan button in backup mode: its caption's width on one line less this, this high.
  static constexpr int kBackupScanWidthCut = 20;
  static constexpr int kBackupScanHeight = 23;
  static constexpr int kRangeCheck = 1147;
  static constexpr int kRangeFrom = 1149;
  static constexpr int kRangeTo = 1151;
  // List columns.
  static constexpr int kColumnCheck = 0, kColumnAddress = 1, kColumnName = 2, kColumnPort = 3,
                       kColumnProduct = 4;

  CDialogSelectHost();
  ~CDialogSelectHost() override;

  // The process-wide discovery mode: 0 storage servers, 1 backup servers, 2 a storage server
  // edited from its configuration page. Any thread.
  static void SetDiscoveryMode(int mode);
  static int GetDiscoveryMode();

  // Where the next scan sends and listens (tests: loopback). Set before the scan starts.
  void SetScanSources(DiscoveryScanSources sources) { sources_ = std::move(sources); }

  // Creates the page inside `parent` (the tab control) at `origin`.
  bool Create(ui::Window* parent, ui::Point origin);

  // Starts a scan (button 3082): false, after "Error Range IP", when the range is reversed.
  bool StartScan();
  bool IsScanning() const { return scanning_; }

  HostID GetHostID() const { return selected_; }
  // The ticked rows, in row order; host names upper-case.
  std::vector<HostID> GetCheckedHosts() const;
  ui::ListView* GetList() const;

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;
  void OnSize(int width, int height) override;
  void OnDestroy() override;

 private:
  struct Row;
  void ResetRange();
  void EnableRange(bool on);
  void OnScanFinished();
  void JoinScan();
  // Tells a running scan to end and joins it.
  void StopScan();
  void FillHostList();
  void InsertRow(const Row& row);
  bool IsKnownRow(int item) const;
  void OnRowSelected(int item);
  void OnHeaderClick(int column);
  void SortBy(int column, bool ascending);

  DiscoveryScanSources sources_;
  std::unique_ptr<WaitDialogThread> scanWait_;
  // Written by the scan thread only while it runs.
  std::unique_ptr<std::vector<DiscoveredServer>> results_;
  std::thread scanThread_;
  // Read by the scan thread.
  std::atomic<bool> stopScan_{false};
  bool scanning_ = false;
  std::uint32_t rangeStart_ = 0;
  std::uint32_t rangeEnd_ = 0;
  HostID selected_;
  bool checkAll_ = false;
  int sortColumn_ = 1;
  bool sortAscending_ = true;
};
