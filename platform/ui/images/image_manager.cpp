/*
 * Files pictures by icon id, state and width, and works out at request time whatever size or look
 * was not filed. The loaders all store through SetIcon, while Get picks a filed picture and scales
 * or greys it without keeping the result. ResourceIconSet puts one such manager behind a lookup
 * that loads a number when it is first asked for, from the theme table first and the program's
 * resources second, and remembers the numbers that neither could supply.
 */
#include "platform/ui/images/image_manager.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/ui/images/icon_resources.h"

namespace ui {

namespace {

// Indexed by the value of ImageState, so the order must match the enum; LoadIconPictures uses one
// counter for both.
constexpr std::string_view kStateSuffixes[] = {"", "_disabled", "_hot"};

int StateIndex(ImageState state) { return static_cast<int>(state); }

// The picture of `size` from `pictures` (by width), or the one to scale it from: the nearest
// larger, else the largest.
Image Nearest(const std::map<int, Image>& pictures, int size) {
  if (pictures.empty()) return Image();
  // The map is ordered by width, so its last entry is the largest picture.
  if (size <= 0) return pictures.rbegin()->second;
  // With widths 16 and 32 held, size 20 shrinks the 32 picture, and size 48 finds nothing as large
  // and enlarges it.
  auto at = pictures.lower_bound(size);
  const Image& source = at != pictures.end() ? at->second : pictures.rbegin()->second;
  if (source.size().width == size) return source;
  const Size own = source.size();
  // Keep the picture's shape: scale its height with its width.
  const int height = std::max(1, own.height * size / std::max(1, own.width));
  // A 32 x 16 picture asked for at 24 gets height 16 * 24 / 32 = 12.
  return source.Scaled(size, height);
}

}  // namespace

bool ImageManager::SetIcon(uint32_t id, const Image& image, ImageState state) {
  // Tested before icons_[id], which creates a missing entry: an id in the set therefore has at
  // least one picture, though perhaps none for the normal state.
  if (image.IsNull()) return false;
  icons_[id].pictures[StateIndex(state)][image.size().width] = image;
  return true;
}

bool ImageManager::SetIcon(uint32_t id, std::span<const uint8_t> data, ImageState state) {
  return SetIcon(id, Image::Decode(data), state);
}

bool ImageManager::SetIcons(std::span<const uint8_t> strip, std::span<const uint32_t> ids, ImageState state) {
  const Image whole = Image::Decode(strip);
  if (whole.IsNull()) return false;
  const int cell = whole.size().height;
  // The division drops a partial last cell: a strip 70 wide and 16 high holds 4 cells. Checking
  // the count before the loop keeps a short strip from being added in part.
  if (cell < 1 || static_cast<size_t>(whole.size().width / cell) < ids.size()) return false;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == 0) continue;
    SetIcon(ids[i], whole.Part(Rect::FromSize(static_cast<int>(i) * cell, 0, cell, cell)), state);
  }
  return true;
}

template <typename Load>
bool ImageManager::LoadIconPictures(uint32_t resource_id, uint32_t id, const Load& load) {
  if (id == 0) id = resource_id;
  bool found = false;
  for (int state = 0; state < 3; ++state) {
    // The default picture goes first, so a named size replaces it when both have the same width.
    std::vector<std::optional<int>> sizes = {std::nullopt};
    for (int size : kIconSizes) sizes.emplace_back(size);
    for (const std::optional<int>& size : sizes) {
      const Image picture = load(IconResourceKey(resource_id, size, kStateSuffixes[state]));
      if (picture.IsNull()) continue;
      // A picture of a named size is drawn at that size, whatever its file holds.
      SetIcon(id, size ? picture.Scaled(*size, *size) : picture, static_cast<ImageState>(state));
      found = true;
    }
  }
  return found;
}

bool ImageManager::LoadIconResource(uint32_t resource_id, uint32_t id) {
  return LoadIconPictures(resource_id, id, [](const os::ResourceKey& key) { return LoadPngResource(key); });
}

bool ImageManager::LoadIconResource(const os::DynamicLibrary& library, uint32_t resource_id, uint32_t id) {
  return LoadIconPictures(resource_id, id,
                          [&library](const os::ResourceKey& key) { return LoadPngResource(library, key); });
}

bool ImageManager::LoadThemeIcon(uint32_t id, std::string_view name) {
  if (!HasThemeIcon(name)) return false;
  bool found = false;
  // SetIcon stands left of the || so that it runs for each size, even after one has succeeded.
  for (int size : kIconSizes) found = SetIcon(id, ThemeIcon(name, size)) || found;
  return found;
}

bool ImageManager::Contains(uint32_t id) const { return icons_.contains(id); }

std::vector<int> ImageManager::Sizes(uint32_t id) const {
  std::vector<int> sizes;
  if (auto icon = icons_.find(id); icon != icons_.end()) {
    for (const auto& [size, picture] : icon->second.pictures[StateIndex(ImageState::kNormal)]) sizes.push_back(size);
  }
  return sizes;
}

Image ImageManager::Get(uint32_t id, int size, ImageState state) const {
  auto icon = icons_.find(id);
  if (icon == icons_.end()) return Image();
  const auto& normal = icon->second.pictures[StateIndex(ImageState::kNormal)];
  // Without a size the icon is drawn at the size of its largest normal picture.
  if (size <= 0 && !normal.empty()) size = normal.rbegin()->first;
  // The size was settled from the normal pictures, so the looks of an icon match in width: with a
  // normal picture of 32 and a hot one of 16, size 0 gives the hot one enlarged to 32. Without
  // normal pictures the size stays 0 and Nearest takes the state's largest.
  const auto& own = icon->second.pictures[StateIndex(state)];
  if (!own.empty()) return Nearest(own, size);
  if (state == ImageState::kDisabled) return Nearest(normal, size).Greyed();
  return Nearest(normal, size);
}

void ImageManager::Remove(uint32_t id) { icons_.erase(id); }

void ImageManager::RemoveAll() { icons_.clear(); }

Image ResourceIconSet::Get(uint32_t resource_id, int size, ImageState state) {
  if (!loaded_.Contains(resource_id)) {
    if (std::find(missing_.begin(), missing_.end(), resource_id) != missing_.end()) return Image();
    const auto named = std::find_if(theme_names_.begin(), theme_names_.end(),
                                    [resource_id](const ThemeIconName& row) { return row.image == resource_id; });
    const bool themed = named != theme_names_.end() && loaded_.LoadThemeIcon(resource_id, named->name);
    // Reached with a table row too when the theme could not supply its icon. A number is noted as
    // missing only after both sources fail, and stays so until UseThemeNames clears the list.
    if (!themed && !loaded_.LoadIconResource(resource_id)) {
      missing_.push_back(resource_id);
      return Image();
    }
  }
  return loaded_.Get(resource_id, size, state);
}

ResourceIconSet& ResourceIcons() {
  static ResourceIconSet* icons = new ResourceIconSet();  // kept to the end: windows may draw late
  return *icons;
}

}  // namespace ui
