#include "console/model/device_state.h"

namespace {
const IDeviceStateEvaluator* installed = nullptr;
}

void SetDeviceStateEvaluator(const IDeviceStateEvaluator* evaluator) { installed = evaluator; }
const IDeviceStateEvaluator* GetDeviceStateEvaluator() { return installed; }
