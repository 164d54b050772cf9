#include "automation/objects/file_browser/file_browser.h"

namespace lumivanex {

void CFileBrowser::SetHostID(const LVHostID& hostId) {
  if (!hostId.IsEmpty()) hostId_ = hostId;
}

}  // namespace lumivanex
