// The parse of a file-browser listing reply into the three lists of the file browser: the
// reply's XML body holds one element per entry ("Disk", "Dir", "File", "ImageDir") with one
// "ParamLine" child per line of the entry.
#pragma once

#include <string_view>
#include <vector>

#include "automation/model/file_browser/file_records.h"
#include "foundation/memory/shared_ptr.h"

namespace lumivanex {

// The records of the last listings, in reply order. Owned by one file browser; one thread.
struct FileBrowserLists {
  std::vector<SharedPtr<LVDiskInfo>> disks;
  std::vector<SharedPtr<LVFileInfo>> files;  // folders first, then files
  std::vector<SharedPtr<LVImageDirInfo>> imageDirs;
};

// Empties `lists.files`, then reads `xmlBody`: its folders and files go to `files`; its disks
// replace `disks` and its image folders replace `imageDirs`, each only when the reply holds at
// least one entry of that kind. An entry without lines adds no record; a body that is not XML or
// has no root adds nothing. Never fails.
//
// Lines by position from 1: Disk 1 name, 2 total and 3 free size as size texts (ParseSizeToMB:
// "2048K" 2, "3M" 3, "10G" 0, the empty text 0); Dir 1 name, 2 date; File 1 name, 2 date,
// 5 size as the server's short text, in bytes ("4M" 4194304, "12k" 12288, "100" 100); ImageDir 1 name, 4 free bytes as its high and low 32-bit halves ("1 5" is
// 4294967301).
void ParseListing(std::string_view xmlBody, FileBrowserLists& lists);

// A signed decimal number as the listings and the size replies carry it: leading white space,
// an optional sign, then digits up to the first other character; no digits give 0; a number
// beyond 64 bits gives the nearest 64-bit limit.
int64_t ReadSignedDecimal(std::string_view text);

}  // namespace lumivanex
