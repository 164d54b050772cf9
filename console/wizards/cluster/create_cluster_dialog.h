#pragma once

#include <string>
#include <vector>

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "console/wizards/cluster/cluster_creation_ui.h"
#include "console/wizards/cluster/node_description.h"
#include "foundation/memory/shared_ptr.h"

class ClusterCreationSteps;
class Connection;
class ICreateClusteredStorageController;

// Creates a clustered storage on the two or three chosen servers behind a wait dialog (the
// busy animation and one status line, no button): its worker connects the servers, makes each
// node's record, runs the creation steps node by node, adds the third node as a partner and
// starts the synchronisations, then closes the dialog. Nothing is undone after a failure.
// The servers, the controller and the records belong to the caller and outlive the run; the
// worker is their one user while it runs. Shown on the UI thread; the worker hands it every
// text and box through Send.
class CreateClusterDialog : public CWaitDlg, private IClusterCreationUi {
 public:
  // How the run ended.
  enum Outcome {
    kCreated = 0,
    // Stopped before anything was made: a server stayed unconnected, its interfaces or its
    // storage pool folder were missing, or a record was.
    kNothingMade = 1,
    kStepFailed = 2,
  };

  CreateClusterDialog(const std::vector<SharedPtr<Connection>>* servers, ICreateClusteredStorageController* controller,
                      NodeDescriptionMap* nodes, ui::Window* parent);
  ~CreateClusterDialog() override;

  // The outcome, once DoModal has returned.
  int GetOutcome() const { return GetResult(); }

 protected:
  int DoWork() override;
  void OnTick() override {}
  void OnCloseRequest() override {}

 private:
  static constexpr uint32_t kRunOnUiMessage = ui::msg::kApp + 0x3F0;

  // The run itself.
  int Create(ClusterCreationSteps& steps);
  // A node's record with its basic fields; false when the server names no storage pool folder
  // or (shown) the node's target name would be no valid iSCSI name.
  bool MakeRecord(const SharedPtr<Connection>& server, const std::string& serial, SharedPtr<NodeDescription>& record);

  void ShowProgress(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool RunOnUi(const std::function<void()>& work) override;

  const std::vector<SharedPtr<Connection>>* servers_;
  ICreateClusteredStorageController* controller_;
  NodeDescriptionMap* nodes_;
};
