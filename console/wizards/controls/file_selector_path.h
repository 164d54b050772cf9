#pragma once

#include <string>
#include <vector>

// The path texts of the wizard's file selector: a server path in the server's own form (a root
// alias such as "My Computer" or an image folder, then drive and folders, joined by
// backslashes), split into the parts the selector hands to the wizard. Pure functions; any
// thread.

// The parts of the selector's current path, and the file size learnt for one of its paths.
struct SelectedFileParts {
  std::string size;       // decimal bytes
  std::string sizePath;   // the path the size belongs to
  std::string extension;  // without the dot
  std::string alias;      // the part before the first backslash
  std::string folders;    // the parts between alias and file name, each followed by "\"
  std::string fileName;   // without its extension

  // Empties the four path parts; the size stays with its path.
  void ClearPathParts();
};

// The browse mode bit that makes the whole path the root alias.
inline constexpr int kWholePathIsAliasMode = 8;

// Fills the path parts of `parts` from `path`. With the browse mode bit 8 the whole path is the
// alias. A path of fewer than three parts, a folder (ending with "\" or "/") and a file name
// without a dot or made of an extension alone leave the parts empty; a name ending with "."
// keeps the dot and has no extension.
void SplitSelectedPath(const std::string& path, int viewMode, SelectedFileParts& parts);

// The alias and folders as one path ("My Computer\D\Images\"), every ":" removed.
std::string JoinAliasAndFolders(const SelectedFileParts& parts);

// `path` with its root alias replaced by `rootPath`, when that is not empty and the path has a
// backslash after its first character; otherwise `path` itself.
std::string MapRootAlias(const std::string& rootPath, const std::string& path);

// `path` with the file name's extension replaced by `extension` (kept after the last dot of the
// file name); a file name without a dot gets "." and the extension appended. An empty
// `extension` leaves the path as it is.
std::string ReplaceFileExtension(const std::string& path, const std::string& extension);

// The text after the last "." of `path`; empty without one.
std::string ExtensionOf(const std::string& path);

// The name the selector proposes from the history of its key (most recent first): with no
// history "<folder>\<autoText>1.[ext]"; a latest value outside "<folder>\<autoText>" is proposed
// again; inside it, the number before the ".[ext]" that follows the prefix, plus one. False, no
// proposal, when that number is missing or not above 0.
bool ProposeSelectorPath(const std::string& folder, const std::string& autoText,
                         const std::vector<std::string>& history, std::string& proposal);
