// The daemon's command line: the one table of its options, each with its meaning and default,
// as --help prints them. Port 0 asks for an ephemeral port; the LAN discovery responder runs
// only with --discovery-port; each --plugin loads one more device plug-in.
#pragma once

#include "platform/os/option_reader.h"
#include "platform/storage_service/node/storage_node.h"

namespace storage_service {

// The reader of the daemon's options into `settings`, whose values before the reading are the
// defaults. `settings` must outlive the reader.
os::OptionReader DaemonOptions(NodeSettings* settings);

}  // namespace storage_service
