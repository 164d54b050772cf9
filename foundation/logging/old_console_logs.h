#pragma once

#include <cstddef>
#include <string>

// The clean-up of old console log files ("lvconsolelog*.log", named from their start time) that
// the console's log and the automation library's log both run when they open: every such log
// in `folder` (a path ending with its separator) but the last `keep` of the name-ordered
// listing is deleted, so the newest `keep` survive. Only plain files of that one folder count
// and are touched: folders, devices and symbolic links (wherever they point) are left alone.
// Failures of single deletions are ignored. Safe from any thread.
void RemoveOldConsoleLogs(const std::string& folder, std::size_t keep);
