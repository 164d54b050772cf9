#include "console/dialogs/image_browser/browser_listing.h"

#include <cstdio>
#include <functional>

#include "console/dialogs/image_browser/browser_texts.h"
#include "console/dialogs/image_browser/filter_description.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/xml_error.h"

namespace {

// The readable lines of each record element named `kind` under `root`, by position (a line
// that cannot be read keeps its position, empty); a record without lines is skipped.
void ForEachRecord(const xml::XmlElement& root, const char* kind,
                   const std::function<void(const std::vector<std::string>&)>& read) {
  const xml::XmlNodeList records = root.GetChildren(kind);
  for (int i = 0; i < records.GetCount(); ++i) {
    const xml::XmlNodeList lines = records.GetItem(i).GetChildren("ParamLine");
    if (lines.GetCount() == 0) continue;
    std::vector<std::string> texts(static_cast<std::size_t>(lines.GetCount()));
    for (int line = 0; line < lines.GetCount(); ++line) {
      lines.GetItem(line).GetText(texts[static_cast<std::size_t>(line)]);
    }
    read(texts);
  }
}

const std::string& Line(const std::vector<std::string>& lines, std::size_t at) {
  static const std::string kNone;
  return at < lines.size() ? lines[at] : kNone;
}

int SignedLine(const std::vector<std::string>& lines, std::size_t at) {
  int value = 0;
  std::sscanf(Line(lines, at).c_str(), "%d", &value);
  return value;
}

// From the last "." to the end, dot included; the whole name without a dot.
std::string ExtensionKey(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot);
}

RootItemInfo ImageFolder(const std::vector<std::string>& lines) {
  RootItemInfo folder;
  folder.name = Line(lines, 0);
  folder.secondText = Line(lines, 1);
  folder.extension = Line(lines, 2);
  unsigned high = 0;
  unsigned low = 0;
  if (std::sscanf(Line(lines, 3).c_str(), "%u %u", &high, &low) == 2) {
    folder.value = (uint64_t{high} << 32) | low;
  }
  unsigned flags[5] = {0, 0, 0, 0, 0};
  std::sscanf(Line(lines, 4).c_str(), "%u %u %u %u %u", &flags[0], &flags[1], &flags[2],
              &flags[3], &flags[4]);
  folder.flag1 = static_cast<uint8_t>(flags[0]);
  folder.flag2 = static_cast<uint8_t>(flags[1]);
  folder.flag3 = static_cast<uint8_t>(flags[2]);
  folder.flag4 = static_cast<uint8_t>(flags[3]);
  folder.flag5 = flags[4];
  folder.single = Line(lines, 5) == "Single";
  folder.thirdText = Line(lines, 6);
  return folder;
}

}  // namespace

void BrowserListing::ClearEntries() {
  items.clear();
  disks.clear();
}

void BrowserListing::Parse(std::string_view xmlBody, bool foldersOnly,
                           const FilterDescription* filter) {
  ClearEntries();
  try {
    xml::XmlDocument document;
    document.Create();
    if (!document.LoadXml(xmlBody)) return;
    const xml::XmlElement root = document.GetRoot();
    if (!root.IsValid()) return;
    ForEachRecord(root, "Disk", [this](const std::vector<std::string>& lines) {
      SharedPtr<ItemInfo> item(new ItemInfo);
      item->isDisk = 1;
      item->name = Line(lines, 0);
      DiskDrivesInfo disk;
      disk.name = item->name;
      disk.totalText = FormatSizeText(Line(lines, 1));
      disk.freeText = FormatSizeText(Line(lines, 2));
      disk.usedPercent = UsedPercentText(Line(lines, 1), Line(lines, 2));
      items.push_back(item);
      disks.push_back(disk);
    });
    ForEachRecord(root, "Dir", [this](const std::vector<std::string>& lines) {
      SharedPtr<ItemInfo> item(new ItemInfo);
      item->isFolder = 1;
      item->name = Line(lines, 0);
      item->dateText = FormatServerDate(Line(lines, 1));
      items.push_back(item);
    });
    if (!foldersOnly) {
      ForEachRecord(root, "File", [this, filter](const std::vector<std::string>& lines) {
        SharedPtr<ItemInfo> item(new ItemInfo);
        item->isFile = 1;
        item->name = Line(lines, 0);
        item->dateText = FormatServerDate(Line(lines, 1));
        item->firstNumber = SignedLine(lines, 2);
        item->secondNumber = SignedLine(lines, 3);
        item->byteSize = SizeTextToBytes(Line(lines, 4));
        item->sizeText = FormatSizeText(Line(lines, 4));
        if (filter != nullptr && !filter->IsExtensionAccepted(ExtensionKey(item->name))) return;
        items.push_back(item);
      });
    }
    std::vector<RootItemInfo> folders;
    ForEachRecord(root, "ImageDir", [&folders](const std::vector<std::string>& lines) {
      RootItemInfo folder = ImageFolder(lines);
      if (!folder.extension.empty()) folders.push_back(folder);
    });
    if (root.GetChildren("ImageDir").GetCount() > 0) imageFolders = std::move(folders);
  } catch (const xml::XmlError&) {
    // A document the XML layer cannot walk keeps what was read before.
  }
}
