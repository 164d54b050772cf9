#include "console/model/device_state.h"

namespace {
const IDeviceStateEvaluator* installedEvaluator = nullptr;
}

void SetDeviceStateEvaluator(const IDeviceStateEvaluator* evaluator) { installedEvaluator = evaluator; }
const IDeviceStateEvaluator* GetDeviceStateEvaluator() { return installedEvaluator; }
