// The servers side of the console refresh benchmark: real storage nodes holding image-file
// devices, and scripted peers that answer a console's full refresh with the replies recorded
// from such a node. Runs in the benchmark's child process, so the servers' work is not counted
// as the console's.
#pragma once

#include <cstddef>
#include <string>

namespace console_refresh_bench {

// Serves servers of `devices` image-file devices each until standard input ends: `servers`
// scripted peers with recorded replies, or with `real` one real node (a process loads a device
// plug-in only once, so every real node has a process of its own). Prints
// "servers ports=P1,P2,... folders=F1,F2,..." (folders of real nodes only, where their
// passwords are) once they listen. The exit status: 0, or 1 after a line "failed: ...".
int ServeServers(std::size_t servers, std::size_t devices, bool real);

// The console's set-up for a refresh: the command table, a configuration folder of its own, the
// English texts, the product catalogue and the image files' device type. Once per process.
void SetUpConsole();

}  // namespace console_refresh_bench
