#pragma once

#include <string>

#include "console/wizards/controls/wizard_control_input_numeric.h"

// The control of "spaceSelector": a numeric input of megabytes that every refresh of its page
// sets to the free space of a disk location (a drive letter, or a path, that another wizard
// parameter holds) on the console's machine, and that takes only amounts from 1 up to that free
// space (its range validator "spaceRangeValidator", shared by the clones of one description).
// Drive letters reach the file system through the volume table. The type "memory" measures the
// memory the wizard's server has free for devices ("RAMAvailable" of its server information)
// and takes amounts from 1 up to that, keeping the value it has. User-interface thread.
class WizardControlSpaceSelector : public WizardControlInputNumeric {
 public:
  enum SpaceType : int { kLogicalDrive = 0, kUncPath = 1, kMemory = 2 };
  static constexpr const char* kRangeValidatorId = "spaceRangeValidator";

  WizardControlSpaceSelector() = default;
  WizardControlSpaceSelector& operator=(const WizardControlSpaceSelector&) = delete;

  // The numeric input's reading, then the "space" child and, with it, the range validator.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlSpaceSelector(*this); }
  // Entering the page forward measures the free space again.
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void EvaluateValue(IWizardExecutionContext* context) override;

  // Presets the value to the free space and bounds the spinner and the validator by it; for
  // memory only bounds them by the server's free memory (0..0, refusing all, when it cannot be
  // read).
  void UpdateFreeSpace(IWizardExecutionContext* context);
  int GetSpaceType() const { return spaceType_; }

 protected:
  WizardControlSpaceSelector(const WizardControlSpaceSelector& other) = default;

 private:
  void SetRange(int64_t minimum, int64_t maximum);

  int spaceType_ = kLogicalDrive;
  std::string sourceExpression_;
  std::string sourceParameter_;
  std::string validatorMessage_;
};

// Megabytes free to the caller on the Windows location `location` ("D:" or a path), through the
// volume table; 0 when it cannot be measured.
int64_t FreeMegabytesAt(const std::string& location);

class HostID;
// Megabytes of memory the server has free for devices (its "RAMAvailable", in bytes); 0 when it
// does not say.
int64_t FreeMemoryMegabytesOf(const HostID& server);
