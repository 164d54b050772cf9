#include "automation/model/plugins/lv_plugin.h"

namespace lumivanex {

LVPlugin::~LVPlugin() = default;

}  // namespace lumivanex
