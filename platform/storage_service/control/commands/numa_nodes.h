#pragma once

#include <string>
#include <vector>

namespace storage_service::control {

// One NUMA node of the machine and the count of CPUs it holds.
struct NumaNode {
  unsigned number = 0;
  unsigned cores = 0;
};

// The machine's nodes as the kernel shows them under `nodeFolder` (/sys/devices/system/node):
// each "node<N>" folder with the CPUs its "cpulist" names ("0-3,8"), in the order of their
// numbers. A machine that shows none has one node 0 with every CPU.
std::vector<NumaNode> ReadNumaNodes(const std::string& nodeFolder);

}  // namespace storage_service::control
