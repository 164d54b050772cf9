#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

// Where a plug-in hands the creation steps of a device group: each step with its texts,
// numbers, first parameter and command; a step's children go to the registrator it returns.
class IDeviceSpecificationsRegistrator {
 public:
  virtual ~IDeviceSpecificationsRegistrator() = default;
  virtual IDeviceSpecificationsRegistrator* AddStep(
      const std::string& id, const std::string& label, const std::string& description,
      const std::string& runWizard, int sysGroup, int priority, const std::string& parameterName,
      const std::string& parameterValue, const std::string& runCommand) = 0;
  // Does nothing.
  virtual void AddParameter(const std::string&, const std::string&) {}
};

// A tree of creation steps as the add-device wizards show them: each step's id, label and
// description (translated once a plug-in registered it), the wizard or console command it runs,
// its system group, priority, parameters and child steps. User-interface thread.
class DeviceCreationSpecification : public IDeviceSpecificationsRegistrator {
 public:
  using Steps = std::vector<SharedPtr<DeviceCreationSpecification>>;

  DeviceCreationSpecification();

  // Appends a child (its parameter map holds the pair when both are non-empty) and returns it.
  IDeviceSpecificationsRegistrator* AddStep(const std::string& id, const std::string& label,
                                            const std::string& description,
                                            const std::string& runWizard, int sysGroup,
                                            int priority, const std::string& parameterName,
                                            const std::string& parameterValue,
                                            const std::string& runCommand) override;

  const std::string& GetId() const { return id_; }
  const std::string& GetLabel() const { return label_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetRunWizard() const { return runWizard_; }
  const std::string& GetRunCommand() const { return runCommand_; }
  int GetSysGroup() const { return sysGroup_; }
  int GetPriority() const { return priority_; }
  const std::map<std::string, std::string>& GetParameters() const { return *parameters_; }
  const Steps& GetSteps() const { return *steps_; }
  bool HasSteps() const { return !steps_->empty(); }

 private:
  std::string id_;
  std::string label_;
  std::string description_;
  std::string runWizard_;
  std::string runCommand_;
  int sysGroup_ = 0;
  int priority_ = 1;
  SharedPtr<std::map<std::string, std::string>> parameters_;
  SharedPtr<Steps> steps_;
};
