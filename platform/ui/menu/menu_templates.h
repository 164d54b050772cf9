#pragma once

// Menu templates by id, read from template documents (resources of the programs).

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/menu/menu.h"

namespace ui {

// The process's menu templates. Thread-safe; Find returns a copy to change and show.
//
// Template documents are XML:
//   <menus>
//     <menu id="131">
//       <popup text="Server">
//         <item id="32771" text="IDS_CTX_MENU_CONNECT_HOST"/>
//         <separator/>
//         <popup text="IDS_CTX_MENU_MOVE_TO"><item id="32800" text="..." style="disabled"/></popup>
//       </popup>
//     </menu>
//   </menus>
// Item style words: disabled checked.
class MenuTemplateRegistry {
 public:
  static MenuTemplateRegistry& Instance();

  MenuTemplateRegistry() = default;
  MenuTemplateRegistry(const MenuTemplateRegistry&) = delete;
  MenuTemplateRegistry& operator=(const MenuTemplateRegistry&) = delete;

  void Add(int menu_id, Menu menu);
  std::optional<Menu> Find(int menu_id) const;

  // Reads a template document and adds its menus; on the first error nothing is added and
  // `error` names what failed with its value ("menu 131: item: the attribute 'id' is not a
  // number: 'x'").
  bool LoadXml(std::string_view xml, std::string* error = nullptr);

 private:
  mutable std::mutex mutex_;
  std::map<int, Menu> menus_;
};

}  // namespace ui
