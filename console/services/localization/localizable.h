#pragma once

#include <cstdint>
#include <string>

// A window, page or item that reads all its captions again through the localisation manager
// after the language changed. Called on the user-interface thread.
class ILocalizable {
 public:
  virtual ~ILocalizable() = default;
  virtual void Localize() = 0;
};

// What localisation needs of a menu whose item captions are message keys; the UI kit's menus
// implement it. Positions count from 0. Used on the user-interface thread.
class LocalizableMenu {
 public:
  virtual ~LocalizableMenu() = default;
  // False for a menu object that holds no menu.
  virtual bool HasHandle() const = 0;
  virtual int GetItemCount() const = 0;
  // The item's command id: 0 for a separator; a non-zero value for an item that opens a
  // sub-menu.
  virtual uint32_t GetItemId(int position) const = 0;
  // The sub-menu the item opens; null for other items. It stays owned by the menu.
  virtual LocalizableMenu* GetSubMenu(int position) = 0;
  virtual std::string GetItemCaption(int position) const = 0;
  // Changes the caption only: the item keeps its command id, or its sub-menu.
  virtual void SetItemCaption(int position, const std::string& caption) = 0;
};
