/*
 * Builds the provider and method names from the class metadata and writes them as entry or exit
 * lines.
 */
#include "cim_provider/classes/providers/provider_trace.h"

#include <string>

#include "provider_config/logger.h"

namespace cimple {
namespace {

// The format must take a string, an int and a string, in that order.
void Trace(const char* format, const Meta_Class* served, int line, const char* operation) {
  Logger* logger = g_activeLogger;
  // Leaves before any string is built, so disabled tracing costs little.
  if (logger == nullptr || !logger->IsEnabled(3, kFacilityFunction)) return;
  const std::string provider = std::string(served->name).append("_Provider");
  const std::string method = std::string("cimple::").append(provider).append("::").append(operation);
  LogLine(3, kFacilityFunction, format, provider.c_str(), line, method.c_str());
}

}  // namespace

void ProviderTraceEnter(const Meta_Class* served, int line, const char* operation) {
  Trace("LOG_ENTER: %s(%d) %s", served, line, operation);
}

void ProviderTraceExit(const Meta_Class* served, int line, const char* operation) {
  Trace("LOG_EXIT: %s(%d) %s", served, line, operation);
}

}  // namespace cimple
