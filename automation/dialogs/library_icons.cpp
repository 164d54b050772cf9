#include "automation/dialogs/library_icons.h"

#include <algorithm>
#include <iterator>

#include "platform/ui/images/theme_icons.h"

namespace lumivanex {
namespace {

constexpr ui::ThemeIconName kLibraryIcons[] = {
    {233, "folder"},              // a folder of a listing
    {234, "folder-new"},          // make a folder
    {235, "folder-images"},       // an image folder of the server
    {237, "go-up"},               // up to the folder above
    {238, "text-x-generic"},      // a file of a listing
    {239, "edit-delete"},         // delete the chosen entry
    {248, "document-open"},       // the file browser's window
};

}  // namespace

std::string_view LibraryIconName(uint32_t resource_id) {
  const auto found = std::find_if(std::begin(kLibraryIcons), std::end(kLibraryIcons),
                                  [&](const ui::ThemeIconName& row) { return row.image == resource_id; });
  return found == std::end(kLibraryIcons) ? std::string_view() : found->name;
}

}  // namespace lumivanex
