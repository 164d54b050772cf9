#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/wizards/cluster/node_description.h"
#include "console/wizards/cluster/storage_settings_pages.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_record.h"

class Connection;
namespace ui {
class ReportControl;
}

// One row of the servers lists: the server (its address, or its host name) and the free space
// of its storage pool folder in GB.
class ClusterServerReportRecord : public ui::ReportRecord {
 public:
  ClusterServerReportRecord(const SharedPtr<Connection>& server, uint64_t freeBytes);
  SharedPtr<Connection> GetConnection() const { return server_; }

 private:
  SharedPtr<Connection> server_;
};

// Page 3: two or three of the cluster's servers, with their free space, moved between the
// available and the chosen list; Next creates the storage on them behind the cluster creation
// dialog and goes on, stays (nothing made) or ends the wizard (a step failed). UI thread.
class WizardPageStorageServers : public ClusteredStoragePage {
 public:
  static constexpr size_t kMaxServers = 3;
  // The free-space query's wait gives up after this long.
  static constexpr int kFreeSpaceSeconds = 150;

  WizardPageStorageServers();
  bool OnSetActive() override;
  int OnWizardNext() override;

  const std::vector<SharedPtr<Connection>>& GetChosenServers() const { return chosen_; }
  const NodeDescriptionMap& GetNodeDescriptions() const { return nodes_; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void Refresh(bool fresh);
  void Fill(ui::ReportControl* list, const std::vector<SharedPtr<Connection>>& servers, bool fresh);
  uint64_t QueryFreeSpace(const Connection& server);
  void Choose();
  void Unchoose();
  // The server of the list's first selected row; null without one.
  SharedPtr<Connection> SelectedServer(int listId) const;
  bool IsChosen(const Connection& server) const;

  std::vector<SharedPtr<Connection>> chosen_;
  std::map<std::string, uint64_t> freeSpace_;  // by the server's display text
  NodeDescriptionMap nodes_;
};

// Page 4: the targets the creation made, server by server. UI thread.
class WizardClusteredStorageFinishPage : public ClusteredStoragePage {
 public:
  WizardClusteredStorageFinishPage();
  bool OnSetActive() override;

 protected:
  bool OnInitDialog() override;
};
