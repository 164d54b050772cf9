/*
 * Maps the console to the process sink, other profiles to silence.
 */
#include "control_client/connection/connection_log.h"

ILogSink& DefaultConnectionLog(Profile profile) {
  return profile == Profile::kConsole ? ProcessLogSink() : SilentLogSink();
}
