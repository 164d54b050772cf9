// The NUMA nodes the service reports, one "NumaNode" field each:
//   NumaNode=NodeNumber:<n>,Valid:1,CoresCount:<cpus>
#include "platform/storage_service/control/commands/numa_nodes.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>

#include "platform/os/file_system.h"
#include "platform/storage_service/control/commands/file_bytes.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {
namespace {

constexpr char kNodeFolder[] = "/sys/devices/system/node";

// True only when the whole text is one decimal number that fits: "12" passes, while "3x", "-1" and
// an empty text do not.
bool ParseNumber(std::string_view text, unsigned* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The CPUs a kernel CPU list ("0-3,8-11") names; ranges that do not read count nothing.
unsigned CpusOfList(std::string_view list) {
  unsigned count = 0;
  // The newline is a separator too, so the one that ends the kernel's file does not cling to the
  // last number.
  for (const std::string& item : SplitItems(list, ",\n")) {
    const std::size_t dash = item.find('-');
    unsigned first = 0;
    unsigned last = 0;
    if (dash == std::string::npos) {
      if (ParseNumber(item, &first)) ++count;
    } else if (ParseNumber(std::string_view(item).substr(0, dash), &first) &&
               ParseNumber(std::string_view(item).substr(dash + 1), &last) && last >= first) {
      // Both ends count: "0-3,8-11" gives 4 + 4 = 8. The check that last is not below first keeps
      // the unsigned difference from wrapping.
      count += last - first + 1;
    }
  }
  return count;
}

}  // namespace

std::vector<NumaNode> ReadNumaNodes(const std::string& nodeFolder) {
  std::vector<NumaNode> nodes;
  std::vector<os::DirectoryEntry> entries;
  if (os::ListFolder(nodeFolder, "node*", &entries) == os::kErrorSuccess) {
    for (const os::DirectoryEntry& entry : entries) {
      NumaNode node;
      // Skips the four letters of "node", which the pattern ensures are there; a name with
      // anything but a number after them is passed over.
      if (!entry.info.directory || !ParseNumber(std::string_view(entry.name).substr(4), &node.number)) {
        continue;
      }
      std::string list;
      // A node whose list cannot be read is still reported, with 0 cores.
      if (ReadFileBytes(nodeFolder + "/" + entry.name + "/cpulist", 0, 4096, &list) == os::kErrorSuccess) {
        node.cores = CpusOfList(list);
      }
      nodes.push_back(node);
    }
  }
  // Sorted by number, as by name "node10" would come before "node2".
  std::sort(nodes.begin(), nodes.end(), [](const NumaNode& a, const NumaNode& b) { return a.number < b.number; });
  // Also reached when the folder cannot be listed. hardware_concurrency may return 0 when the
  // count is unknown, hence at least 1.
  if (nodes.empty()) nodes.push_back({0, std::max(1u, std::thread::hardware_concurrency())});
  return nodes;
}

ControlReply ListNumaNodes(CommandServices&) {
  ControlReply reply;
  // Nothing is kept between calls: the folder is read anew, and the fallback node means at least
  // one field goes out.
  for (const NumaNode& node : ReadNumaNodes(kNodeFolder)) {
    reply.Field("NumaNode", std::string("NodeNumber:")
                                .append(std::to_string(node.number))
                                .append(",Valid:1,CoresCount:")
                                .append(std::to_string(node.cores)));
  }
  return reply;
}

}  // namespace storage_service::control
