#include "mirror_plugin/browser/image_folders.h"

#include <cctype>
#include <vector>

#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/trace_log.h"

namespace duplane {
namespace {

bool StartsWithDriveOrShare(const std::string& path) {
  const bool drive =
      path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  return drive || path.rfind("\\\\", 0) == 0;
}

}  // namespace

bool Browser_InitDirInfo(ImageFolder& entry, const std::string& descriptor,
                         const std::string& executable_folder) {
  const std::vector<std::string> fields = SplitText(descriptor, '|');
  if (fields.size() < 4) return false;
  const std::string& path = fields[0];
  const std::string& rights = fields[1];
  const std::string& alias = fields[2];
  const std::string& extensions = fields[3];
  if (path.empty() || rights.empty() || alias.empty() || extensions.empty()) return false;
  if (alias.find_first_of(":/\\;<>*") != std::string::npos) return false;

  entry.rights = 0;
  for (const char letter : rights) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
      case 'c':
        entry.rights |= kFolderCreate;
        break;
      case 'd':
        entry.rights |= kFolderDelete;
        break;
      case 'f':
        entry.rights |= kFolderFiles;
        break;
      case 'v':
        entry.rights |= kFolderViewSubfolders;
        break;
      case 'm':
        entry.rights |= kFolderMount;
        break;
      default:
        LvTrace(kTraceWarningLevel, kTraceLvWarning, "Browser_InitDirInfo",
                "Unknown directory flag: '%c'!\n", letter);
        break;
    }
  }
  entry.path = path == "*" || StartsWithDriveOrShare(path) ? path : executable_folder + path;
  entry.alias = alias;
  entry.extensions = extensions;
  entry.extra = fields.size() > 4 ? fields[4] : std::string();
  return true;
}

}  // namespace duplane
