#pragma once

#include <string>

#include "console/wizards/coded/bases/clv_property_page.h"
#include "foundation/memory/shared_ptr.h"

class Connection;

class IAddServerWizardState;

// The base of the add-server-to-cluster wizard's pages: the template, the header title from
// its message key, the shared state, and the buttons and captions a page sets when it becomes
// active. UI thread.
class AddServerPage : public CLVPropertyPage {
 public:
  AddServerPage(int templateId, const char* headerKey);
  void SetState(IAddServerWizardState* state) { state_ = state; }

 protected:
  IAddServerWizardState& State() const { return *state_; }
  // Sets the buttons (pswizb bits), the Cancel and Next captions and, with `title`, the sheet's
  // title "Add Server to <cluster>".
  void Activate(uint32_t buttons, bool title);
  // One error box with the application's title; the page stays.
  static int Refuse(const std::string& text);
  static std::string Text(const char* key);
  // What Next does with a connected server: an empty cluster's networks are still to be
  // chosen; a cluster with nodes takes the server as a node when it reaches the cluster's
  // networks, else the page says which it misses and stays.
  enum class Admission { kChooseNetworks, kAdded, kRefused };
  Admission Admit(const SharedPtr<Connection>& connection);
  std::string ItemText(int id) const;

 private:
  IAddServerWizardState* state_ = nullptr;
};
