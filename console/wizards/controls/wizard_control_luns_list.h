#pragma once

#include <string>
#include <vector>

#include "console/wizards/controls/wizard_control_list.h"

class HostID;
struct LUnitDescr;

// The control of "lunsList": the logical units of a LumiPack container on the wizard's server
// (the container at the path "containerPath" gives, evaluated at every forward arrival, so going
// back and choosing another container lists that one), with size, mount state and device name;
// a mounted unit's row is grey. The value is the chosen unit, and its size goes into the
// parameter "paramLunSize". A failed request is only logged and leaves the rows as they were
// when they are the same container's, else empties the list.
// User-interface thread, which waits for the server's answer.
class WizardControlLunsList : public WizardControlList {
 public:

  WizardControlLunsList() = default;
  WizardControlLunsList& operator=(const WizardControlLunsList&) = delete;

  // "containerPath" and "paramLunSize", then the list's reading.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlLunsList(*this); }
  // Going forward: the units of the container the path names now.
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  // The chosen row's unit, and its size into the size parameter (empty texts without a row).
  void StoreWindowValue() override;
  // LUN, Size, Mounted, Device: a quarter of the list each.
  void InitColumns(ui::ListView& list) override;
  // Asks `server` for the units of `containerPath` and lists them: 0 when the server answered
  // (on a refusal the rows kept when they are that container's), -1 when the request failed or
  // its answer could not be read (the same rows kept).
  int FetchLuns(const HostID& server, const std::string& containerPath);

 protected:
  WizardControlLunsList(const WizardControlLunsList& other) = default;

 private:
  void ShowRows(const std::vector<SharedPtr<LUnitDescr>>& units);

  std::string containerPath_;
  std::string sizeParameter_;
  // The server and container the rows were listed for; empty before a listing.
  std::string listedContainer_;
};
