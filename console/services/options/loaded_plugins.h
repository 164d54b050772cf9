#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One loaded console plug-in as the options know it: its numeric identifier and its name.
struct LoadedPlugin {
  int32_t id = 0;
  std::string name;
};

// The console plug-ins loaded so far, in the plug-ins manager's order. The plug-in loader hands
// such a source to the sections that list plug-ins; without one no plug-in is loaded.
using LoadedPluginsSource = std::function<std::vector<LoadedPlugin>()>;
