/*
 * Writes one line when a scope object is made and its counterpart when it is destroyed, so nested
 * scopes close in reverse order.
 */
#include "automation/core/log/log_enter_leave.h"

#include "automation/core/log/library_log.h"

namespace lumivanex {

LogEnterLeave::LogEnterLeave(const char* methodName) : methodName_(methodName) {
  LogManager::Instance().LogFunction(LogManager::kEnterLeaveLevel, ">>> %s", methodName_);
}

LogEnterLeave::~LogEnterLeave() {
  LogManager::Instance().LogFunction(LogManager::kEnterLeaveLevel, "<<< %s", methodName_);
}

}  // namespace lumivanex
