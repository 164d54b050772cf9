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

// Calls `line(position, text)` for each readable "ParamLine" of `entry`; false when the entry
// has no lines at all (it then stands for no record).
template <class Line>
bool ForEachLine(const xml::XmlElement& entry, Line line) {
  const xml::XmlNodeList lines = entry.GetChildren("ParamLine");
  if (lines.GetCount() == 0) return false;
  for (int position = 0; position < lines.GetCount(); ++position) {
    std::string text;
    if (lines.GetItem(position).GetText(text)) line(position, text);
  }
  return true;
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

void ReadDisks(const xml::XmlElement& root, FileBrowserLists& lists) {
  const xml::XmlNodeList entries = root.GetChildren("Disk");
  if (entries.GetCount() == 0) return;
  lists.disks.clear();
  for (int i = 0; i < entries.GetCount(); ++i) {
    SharedPtr<LVDiskInfo> disk(new LVDiskInfo);
    const bool lined = ForEachLine(entries.GetItem(i), [&](int position, const std::string& text) {
      if (position == kNameLine) disk->SetName(text);
      if (position == kDiskTotalLine) disk->SetTotalSize(ParseSizeToMB(text));
      if (position == kDiskFreeLine) disk->SetFreeSize(ParseSizeToMB(text));
    });
    if (lined) lists.disks.push_back(disk);
  }
}

void ReadFiles(const xml::XmlElement& root, const char* kind, bool folders, FileBrowserLists& lists) {
  const xml::XmlNodeList entries = root.GetChildren(kind);
  for (int i = 0; i < entries.GetCount(); ++i) {
    SharedPtr<LVFileInfo> file(new LVFileInfo);
    file->SetIsFolder(folders);
    const bool lined = ForEachLine(entries.GetItem(i), [&](int position, const std::string& text) {
      if (position == kNameLine) file->SetName(text);
      if (position == kDateLine) file->SetDate(text);
      if (position == kFileSizeLine && !folders) file->SetSize(FileSizeBytes(text));
    });
    if (lined) lists.files.push_back(file);
  }
}

void ReadImageDirs(const xml::XmlElement& root, FileBrowserLists& lists) {
  const xml::XmlNodeList entries = root.GetChildren("ImageDir");
  if (entries.GetCount() == 0) return;
  lists.imageDirs.clear();
  for (int i = 0; i < entries.GetCount(); ++i) {
    SharedPtr<LVImageDirInfo> folder(new LVImageDirInfo);
    const bool lined = ForEachLine(entries.GetItem(i), [&](int position, const std::string& text) {
      if (position == kNameLine) folder->SetName(text);
      if (position == kImageDirFreeLine) folder->SetFreeSize(HalvesToBytes(text));
    });
    if (lined) lists.imageDirs.push_back(folder);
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
    ReadDisks(root, lists);
    ReadFiles(root, "Dir", true, lists);
    ReadFiles(root, "File", false, lists);
    ReadImageDirs(root, lists);
  } catch (const xml::XmlError&) {
    // A document the XML layer cannot walk adds what was read before.
  }
}

}  // namespace lumivanex
