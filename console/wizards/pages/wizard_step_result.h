#pragma once

#include <string>

// What a page step returns: whether it succeeded, the step to take (0 the next page, -1 stay,
// another number a page the wizard maps; 98 its error page), and a failure's message and
// details. A plain value.
struct WizardStepResult {
  static constexpr int kStay = -1;
  static constexpr int kErrorPage = 98;

  // Empty: not succeeded, step 0.
  WizardStepResult() = default;
  static WizardStepResult Success(int step = 0) {
    WizardStepResult result;
    result.succeeded = true;
    result.step = step;
    return result;
  }
  static WizardStepResult Failure(std::string message, std::string details, int step) {
    WizardStepResult result;
    result.message = std::move(message);
    result.details = std::move(details);
    result.step = step;
    return result;
  }

  bool succeeded = false;
  int step = 0;
  std::string message;
  std::string details;
};
