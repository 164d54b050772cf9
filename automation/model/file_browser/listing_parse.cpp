#include "automation/model/file_browser/listing_parse.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "automation/core/utilities/size_texts.h"
#include "foundation/text/number_text.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/xml_error.h"

namespace lumivanex {
namespace {

// Line positions, from 0.
constexpr int kNameLine = 0;
constexpr int kDateLine = 1;
constexpr int kDiskTotalLine = 1;
constexpr int kDiskFreeLine = 2;
constexpr int kImageDirFreeLine = 3;
constexpr int kFileSizeLine = 4;

// The records of the root's entries named `kind`, in document order, each set by
// `set(record, position, text)` from its readable lines (a line that cannot be read keeps its
// position); an entry without lines makes none. `*any` tells whether there was an entry at all.
template <class Record, class Set>
std::vector<SharedPtr<Record>> RecordsOf(const xml::XmlElement& root, const char* kind, Set set, bool* any = nullptr) {
  std::vector<SharedPtr<Record>> records;
  const xml::XmlNodeList entries = root.GetChildren(kind);
  if (any != nullptr) *any = entries.GetCount() > 0;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const xml::XmlNodeList lines = entries.GetItem(i).GetChildren("ParamLine");
    if (lines.GetCount() == 0) continue;
    SharedPtr<Record> record(new Record);
    for (int position = 0; position < lines.GetCount(); ++position) {
      std::string text;
      if (lines.GetItem(position).GetText(text)) set(*record, position, text);
    }
    records.push_back(record);
  }
  return records;
}

// A file's size text: "%dM" in MiB, "%dk" in KiB, else bytes. Its unit is kept: read as a bare
// number, a 4 MiB image would show 4 bytes.
int64_t FileSizeBytes(const std::string& text) {
  const int64_t number = ReadSignedDecimal(text);
  const size_t end = text.find_last_not_of(" \t");
  const char unit = end == std::string::npos ? '\0' : text[end];
  const int64_t scale = unit == 'M' ? int64_t{1} << 20 : unit == 'k' || unit == 'K' ? int64_t{1} << 10 : 1;
  if (number > std::numeric_limits<int64_t>::max() / scale || number < std::numeric_limits<int64_t>::min() / scale) {
    return number < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return number * scale;
}

// "high low": the free bytes of an image folder.
uint64_t HalvesToBytes(const std::string& line) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return 0;
  return ParseUInt64Pair(std::string_view(line).substr(blank + 1), std::string_view(line).substr(0, blank));
}

void ReadFiles(const xml::XmlElement& root, const char* kind, bool folders, FileBrowserLists& lists) {
  for (const SharedPtr<LVFileInfo>& file :
       RecordsOf<LVFileInfo>(root, kind, [folders](LVFileInfo& entry, int position, const std::string& text) {
         if (position == kNameLine) entry.SetName(text);
         if (position == kDateLine) entry.SetDate(text);
         if (position == kFileSizeLine && !folders) entry.SetSize(FileSizeBytes(text));
       })) {
    file->SetIsFolder(folders);
    lists.files.push_back(file);
  }
}

}  // namespace

int64_t ReadSignedDecimal(std::string_view text) {
  const std::string copy(text);
  // strtoll reads exactly this form and saturates at the 64-bit limits.
  return std::strtoll(copy.c_str(), nullptr, 10);
}

void ParseListing(std::string_view xmlBody, FileBrowserLists& lists) {
  lists.files.clear();
  try {
    xml::XmlDocument document;
    document.Create();
    if (!document.LoadXml(xmlBody)) return;
    const xml::XmlElement root = document.GetRoot();
    if (!root.IsValid()) return;
    bool any = false;
    auto disks = RecordsOf<LVDiskInfo>(root, "Disk", [](LVDiskInfo& disk, int position, const std::string& text) {
      if (position == kNameLine) disk.SetName(text);
      if (position == kDiskTotalLine) disk.SetTotalSize(ParseSizeToMB(text));
      if (position == kDiskFreeLine) disk.SetFreeSize(ParseSizeToMB(text));
    }, &any);
    if (any) lists.disks = std::move(disks);
    ReadFiles(root, "Dir", true, lists);
    ReadFiles(root, "File", false, lists);
    auto folders = RecordsOf<LVImageDirInfo>(root, "ImageDir", [](LVImageDirInfo& folder, int position, const std::string& text) {
      if (position == kNameLine) folder.SetName(text);
      if (position == kImageDirFreeLine) folder.SetFreeSize(HalvesToBytes(text));
    }, &any);
    if (any) lists.imageDirs = std::move(folders);
  } catch (const xml::XmlError&) {
    // A document the XML layer cannot walk adds what was read before.
  }
}

}  // namespace lumivanex
