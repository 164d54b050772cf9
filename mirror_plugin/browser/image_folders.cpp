/*
 * Turns one image folder descriptor into an ImageFolder entry and answers which rights that entry
 * grants. Browser_InitDirInfo splits the descriptor into fields, checks them all and fills the
 * entry only if they pass; the rights letters become a bit mask. Browser_DirHasRight later tests
 * that mask, and RightsText renders four of its bits as text. Nothing is kept between calls: the
 * results live in the caller's entry.
 */
#include "mirror_plugin/browser/image_folders.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/trace_log.h"

namespace duplane {
namespace {

constexpr char kInitDirInfo[] = "Browser_InitDirInfo";
constexpr size_t kDescriptorCapacity = 2048;
constexpr size_t kDirectoryCapacity = 520;
constexpr size_t kAliasCapacity = 260;
constexpr size_t kRightsLetters = 9;

// The non-empty fields of a descriptor.
std::vector<std::string> DescriptorFields(const std::string& descriptor) {
  // The text is cut to its limit before the split, so a field that crosses it is shortened and
  // those after it vanish. Dropping empty fields shifts the later ones down: "C:\img|cd||vhd"
  // gives three fields, so "vhd" is taken as the alias and the descriptor is refused for want of
  // an extension list.
  std::vector<std::string> fields;
  for (std::string& field : SplitText(descriptor.substr(0, kDescriptorCapacity), '|')) {
    if (!field.empty()) fields.push_back(std::move(field));
  }
  return fields;
}

uint32_t ParseRights(const std::string& letters) {
  // The letters are ORed together, so their order and repeats do not matter: "CDV" gives 0x01 |
  // 0x02 | 0x08 = 0x0B. With unknown letters only, the mask stays 0, which the caller treats as
  // missing rights.
  uint32_t rights = 0;
  for (const char letter : letters.substr(0, kRightsLetters)) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
      case 'c':
        rights |= kFolderCreate;
        break;
      case 'd':
        rights |= kFolderDelete;
        break;
      case 'f':
        rights |= kFolderFiles;
        break;
      case 'v':
        rights |= kFolderViewSubfolders;
        break;
      case 'm':
        rights |= kFolderMount;
        break;
      default:
        LvTrace(kTraceErrorLevel, kTraceLvError, kInitDirInfo, "Unknown directory flag: '%c'!\n",
                std::tolower(static_cast<unsigned char>(letter)));
        break;
    }
  }
  return rights;
}

std::string DirectoryOf(const std::string& field, const std::string& executable_folder) {
  // Reading field[0] needs a non-empty field; Browser_InitDirInfo refuses an empty directory
  // before it calls this.
  if (field == "*" || field.find(':') != std::string::npos || field[0] == '\\') return field;
  char joined[kDirectoryCapacity + 1];
  std::snprintf(joined, sizeof joined, "%s", executable_folder.c_str());
  return AppendPathComponent(joined, sizeof joined, field.c_str());
}

}  // namespace

bool Browser_InitDirInfo(ImageFolder& entry, const std::string& descriptor,
                         const std::string& executable_folder) {
  // Cleared before any check, so a refused descriptor leaves no data of an earlier one in the
  // entry.
  entry = ImageFolder{};
  LvTrace(kTraceDetailLevel, kTraceLvInfo, kInitDirInfo, "Parse ImageDir: '%s'\n",
          descriptor.c_str());
  const std::vector<std::string> fields = DescriptorFields(descriptor);
  // An index past the last field yields an empty string, which lets the checks below treat an
  // absent field as a missing value.
  const auto field = [&](size_t index) { return index < fields.size() ? fields[index] : ""; };
  const std::string directory = field(0);
  const uint32_t rights = fields.size() > 1 ? ParseRights(fields[1]) : 0;
  const std::string alias = field(2).substr(0, kAliasCapacity);
  const std::string extensions = field(3).substr(0, kAliasCapacity);
  bool valid = true;
  if (alias.find_first_of(":/\\;<>*") != std::string::npos) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kInitDirInfo,
            "Dir alias contains illegal characters\n");
    valid = false;
  }
  // Too many fields are only logged: `valid` stays true, and nothing past the fifth field is read.
  if (fields.size() > 5) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kInitDirInfo, "Invalid descriptor!\n");
  }
  // Also only a log line; the refusal itself comes from the table below, where the absent fields
  // show up as empty values.
  if (fields.size() < 4) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kInitDirInfo,
            "Not all directory parameters provided:\n");
  }
  // The loop runs through all four requirements instead of stopping at the first, so one attempt
  // logs every missing value.
  const struct {
    bool missing;
    const char* text;
  } required[] = {{rights == 0, "Access rights not provided\n"},
                  {extensions.empty(), "Extension list not provided\n"},
                  {alias.empty(), "Alias not provided\n"},
                  {directory.empty(), "Directory not provided\n"}};
  for (const auto& r : required) {
    if (!r.missing) continue;
    LvTrace(kTraceErrorLevel, kTraceLvError, kInitDirInfo, "%s", r.text);
    valid = false;
  }
  if (!valid) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kInitDirInfo, "Invalid image dir '%s'!\n",
            descriptor.c_str());
    return false;
  }
  entry.path = DirectoryOf(directory, executable_folder).substr(0, kDirectoryCapacity);
  entry.rights = rights;
  entry.alias = alias;
  entry.extensions = extensions;
  entry.comment = field(4).substr(0, 256);
  entry.rights_text = RightsText(rights);
  LvTrace(kTraceWarningLevel, kTraceLvWarning, kInitDirInfo,
          "\n\tDirname: '%s'\n\tRights: 0x%x\n\tAlias: '%s'\n\tExtensions: '%s'\n",
          entry.path.c_str(), entry.rights, entry.alias.c_str(), entry.extensions.c_str());
  if (!entry.comment.empty()) {
    LvTrace(kTraceDetailLevel, kTraceLvInfo, kInitDirInfo, "\tComment : '%s'\n",
            entry.comment.c_str());
  }
  return true;
}

std::string RightsText(uint32_t rights) {
  char text[120];
  std::snprintf(text, sizeof text,
                "Create Images : %d,Delete Images : %d,View Subfolders : %d,Create Folders : %d",
                RightBit(rights, kFolderCreate), RightBit(rights, kFolderDelete),
                RightBit(rights, kFolderViewSubfolders), RightBit(rights, kFolderFiles));
  return text;
}

bool Browser_DirHasRight(const ImageFolder& folder, uint32_t right, const char* check) {
  // One shared bit is enough, so a `right` that combines several flags would pass when the folder
  // grants just one of them.
  if ((folder.rights & right) != 0) return true;
  LvTrace(kTraceDetailLevel, kTraceLvInfo, check, "Mask mismatch (%x / %x)\n", folder.rights,
          right);
  return false;
}

bool Browser_DirCreate(const ImageFolder& folder) {
  return Browser_DirHasRight(folder, kFolderCreate, "Browser_DirCreate");
}

}  // namespace duplane
