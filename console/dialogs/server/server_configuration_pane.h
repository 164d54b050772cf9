#pragma once

#include <string>

#include "console/shell/panes/console_properties_pane.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/geometry.h"

class HostID;
class SnapinItem;
namespace ui {
class Window;
}

// The base of the read-only panes of a storage server's configuration page: the pane is made
// as a child at a point with an empty size (the page sizes it), adds its groups and rows once,
// and fills them from the server's tree item at every Refresh; Localize translates again and
// fills again with the kept item. Its links carry command ids that the page carries out. Every
// text from the server or the user is escaped by the properties pane. UI thread; the page owns
// it.
class ServerConfigurationPane : public ConsolePropertiesPane {
 public:
  // Creates the pane as child `id` of `parent` at `origin` with its layout.
  bool Create(ui::Window* parent, int id, ui::Point origin);
  // Keeps the item and fills the values.
  void Refresh(const SharedPtr<SnapinItem>& serverItem);
  void Localize() override;

 protected:
  // The pane's groups and rows, every row with an empty value.
  virtual void AddLayout() = 0;
  // The pane's own translated texts (none by default).
  virtual void TranslateTexts() {}
  // Fills the values from the kept item (not null).
  virtual void Fill(const SnapinItem& serverItem) = 0;

  // The console's text of a message key.
  static std::string Text(const char* key);

 private:
  SharedPtr<SnapinItem> item_;
};

// The translated names of the kinds of login (0 anonymous, 1 basic, 2 CHAP, 3 mutual CHAP).
class AuthenticationKindTexts {
 public:
  void Translate();
  // The kind's name; empty for any other number.
  std::string Of(int kind) const;

 private:
  std::string texts_[4];
};

// How a server is named on the panes: the host name followed directly by "( address )" when it
// has an address, else the address alone.
std::string HostLocationText(const HostID& server);
