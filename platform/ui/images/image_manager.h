#pragma once

// Icons by number (a command id or an image id) in the sizes that menus, toolbars, trees and
// markup ask for, with the looks of a disabled and a hot (pointed at) command.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ui/images/image.h"
#include "platform/ui/images/theme_icons.h"

namespace os {
class DynamicLibrary;
}

namespace ui {

enum class ImageState { kNormal, kDisabled, kHot };

// One set of icons. An icon holds pictures of one or more sizes (the sizes the layer draws are
// 12, 16, 24 and 32 pixels; any other size is kept too) for each state. Asked for a size it
// does not hold, it scales the nearest larger picture (or, without one, the largest); asked for
// the disabled look without a disabled picture it greys the normal one; asked for the hot look
// without a hot picture it gives the normal one.
//
// Owned by its creator (a window, a markup context, a control); not thread-safe: one thread
// (the UI thread) uses it. Failures leave the set as it was and return false. Not copyable.
class ImageManager {
 public:
  static constexpr int kIconSizes[] = {12, 16, 24, 32};

  ImageManager() = default;
  ImageManager(const ImageManager&) = delete;
  ImageManager& operator=(const ImageManager&) = delete;

  // Puts `image` into icon `id` as its picture of the image's width in `state`, replacing a
  // picture of that size and state. False for a null image.
  bool SetIcon(uint32_t id, const Image& image, ImageState state = ImageState::kNormal);
  // The same from encoded data (PNG, ICO, BMP); false when it does not decode.
  bool SetIcon(uint32_t id, std::span<const uint8_t> data, ImageState state = ImageState::kNormal);
  // A strip of square cells, each as wide as the strip is high, for `ids` in order from the
  // left (an id 0 skips its cell). False when the data does not decode or holds fewer cells
  // than `ids`; nothing is added then.
  bool SetIcons(std::span<const uint8_t> strip, std::span<const uint32_t> ids,
                ImageState state = ImageState::kNormal);

  // Loads icon `resource_id` (every picture of it, see icon_resources.h) from the resources of
  // the running program, or of `library`, as icon `id` (0: the same number).
  // False when the resources hold no picture of it.
  bool LoadIconResource(uint32_t resource_id, uint32_t id = 0);
  bool LoadIconResource(const os::DynamicLibrary& library, uint32_t resource_id, uint32_t id = 0);
  // Puts the icon theme's icon `name` (theme_icons.h) into icon `id`, drawn at every size of
  // kIconSizes; its disabled and hot looks follow the class comment. False when the theme has
  // no such icon. Needs the application running.
  bool LoadThemeIcon(uint32_t id, std::string_view name);

  bool Contains(uint32_t id) const;
  // The sizes of the icon's normal pictures, smallest first; empty for an unknown id.
  std::vector<int> Sizes(uint32_t id) const;
  // The icon's picture at `size` pixels (0: its largest normal picture at its own size) in
  // `state`, as the class comment describes; a null picture for an unknown id.
  Image Get(uint32_t id, int size = 0, ImageState state = ImageState::kNormal) const;

  void Remove(uint32_t id);
  void RemoveAll();
  size_t Count() const { return icons_.size(); }

 private:
  struct Icon {
    // Pictures by width, for each state.
    std::map<int, Image> pictures[3];
  };
  template <typename Load>
  bool LoadIconPictures(uint32_t resource_id, uint32_t id, const Load& load);
  std::map<uint32_t, Icon> icons_;
};

// The program's icons as one shared set, filled on first use of each number:
// ResourceIcons().Get(n) finds icon n without anyone adding it first. A number the program's
// theme table names comes from the icon theme; any other number (or one the theme lacks) from
// the program's own icon resources. UI thread.
class ResourceIconSet {
 public:
  // The program's table from its image numbers to theme names (kept by the caller for the
  // life of the process: a table of constants). Icons drawn before keep their pictures; the
  // numbers found missing before are looked up again, as the table may name them.
  void UseThemeNames(std::span<const ThemeIconName> table) {
    theme_names_ = table;
    missing_.clear();
  }

  // Icon resource `resource_id` at `size` in `state`; null when the program carries no such
  // icon (the miss is remembered, so a missing icon is looked up once).
  Image Get(uint32_t resource_id, int size = 0, ImageState state = ImageState::kNormal);

 private:
  ImageManager loaded_;
  std::vector<uint32_t> missing_;
  std::span<const ThemeIconName> theme_names_;
};
ResourceIconSet& ResourceIcons();

}  // namespace ui
