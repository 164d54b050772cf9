#pragma once

#include "foundation/logging/log_sink.h"
#include "foundation/profile.h"

// Where the control connection writes its lines (an ILogSink): the socket failures of a connect
// as error lines, and, when the extended trace is on, each command and reply (with their secrets
// masked, see trace_mask.h). The console's connections write to the process's log sink, which
// the console's log manager installs; the automation library passes its own log.

// The log a profile writes to when its caller names none: the process's log sink for the
// console, nothing for the automation library until its log is enabled.
ILogSink& DefaultConnectionLog(Profile profile);
