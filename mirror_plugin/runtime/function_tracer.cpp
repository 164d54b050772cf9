#include "mirror_plugin/runtime/function_tracer.h"

#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/logger.h"

namespace duplane {

FunctionTracer::FunctionTracer(const char* name) : name_(name) {
  LogWrite(kSeverityDetail, ssc::kLogCategoryTrace, ">>> %s", name_);
}

FunctionTracer::~FunctionTracer() {
  LogWrite(kSeverityDetail, ssc::kLogCategoryTrace, "<<< %s", name_);
}

}  // namespace duplane
