#pragma once

#include <memory>
#include <string>
#include <utility>

#include "console/controller/device_wizards.h"
#include "console/model/device.h"
#include "console/wizards/context/wizard_execution_context.h"

// One run of a target wizard sheet as the controller reads it; `Sheet` is a coded wizard sheet
// with GetTargetName. UI thread.
template <typename Sheet>
class SheetRun : public IDeviceWizard {
 public:
  explicit SheetRun(std::unique_ptr<Sheet> sheet) : sheet_(std::move(sheet)) {}
  int DoModal() override { return sheet_->DoModal(); }
  std::string GetParameterValue(const std::string& name) const override {
    return sheet_->GetExecutionContext()->GetParameterValue(name);
  }
  SharedPtr<Device> GetDevice() const override { return sheet_->GetExecutionContext()->GetDevice(); }
  std::string GetResultText() const override { return sheet_->GetTargetName(); }

 private:
  std::unique_ptr<Sheet> sheet_;
};

