#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog/dialog.h"

// The modal choice of the source node of a synchronisation, when every node of a mirrored
// device is out of synchronisation: the nodes in the order added, the second preselected when
// there are two or more (else the first). DoModal gives 1 (OK) when the choice was confirmed;
// the chosen name is read afterwards. UI thread.
class SynchronizeDialog : public ui::Dialog {
 public:
  static constexpr int kMessage = 1001;
  static constexpr int kNodes = 1002;

  explicit SynchronizeDialog(ui::Window* parent = nullptr);

  void AddNode(const std::string& name) { nodes_.push_back(name); }
  // The name confirmed with OK; empty otherwise.
  const std::string& GetSelectedNode() const { return selected_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  std::vector<std::string> nodes_;
  std::string selected_;
};
