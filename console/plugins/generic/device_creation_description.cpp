#include "console/plugins/generic/device_creation_description.h"

DeviceCreationSpecification::DeviceCreationSpecification()
    : parameters_(new std::map<std::string, std::string>()), steps_(new Steps()) {}

IDeviceSpecificationsRegistrator* DeviceCreationSpecification::AddStep(
    const std::string& id, const std::string& label, const std::string& description,
    const std::string& runWizard, int sysGroup, int priority, const std::string& parameterName,
    const std::string& parameterValue, const std::string& runCommand) {
  SharedPtr<DeviceCreationSpecification> step(new DeviceCreationSpecification());
  step->id_ = id;
  step->label_ = label;
  step->description_ = description;
  step->runWizard_ = runWizard;
  step->sysGroup_ = sysGroup;
  step->priority_ = priority;
  step->runCommand_ = runCommand;
  if (!parameterName.empty() && !parameterValue.empty()) (*step->parameters_)[parameterName] = parameterValue;
  steps_->push_back(step);
  return step.Get();
}
