#pragma once

// Clicks on the links and rows of a markup window as a user makes them, for the tests of the
// partner channel editors. Header only.

#include <gtest/gtest.h>

#include <string>

#include "console/pages/controls/markup_static.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"

namespace partner_channels_testing {

// The first element of the tree whose type and Tag are these; null when there is none.
inline ui::markup::Element* FindTagged(ui::markup::Element* element, const std::string& type, const std::string& tag) {
  if (element == nullptr) return nullptr;
  if (element->type_name() == type && element->tag() == tag) return element;
  for (size_t k = 0; k < element->child_count(); ++k) {
    if (ui::markup::Element* found = FindTagged(element->child(k), type, tag)) return found;
  }
  return nullptr;
}

// The element named `name` of the window's markup (the whole markup when `name` is empty).
inline ui::markup::Element* Named(MarkupStatic& window, const std::string& name) {
  ui::markup::Element* root = window.GetMarkupElement();
  return root != nullptr && !name.empty() ? root->FindName(name) : root;
}

// Clicks the link of that tag where its text lies (a link has no box of its own: the point is
// found in the text block that holds it); the first such link of the element named `within`
// (a row) when it is given.
inline void ClickLink(MarkupStatic& window, const std::string& tag, const std::string& within = "") {
  ASSERT_TRUE(ui::testing::PumpUntil([&] {
    ui::markup::Element* link = FindTagged(Named(window, within), "Hyperlink", tag);
    return link != nullptr && link->parent() != nullptr && !link->parent()->bounds().IsEmpty();
  })) << tag << " in " << within;
  ui::markup::Element* link = FindTagged(Named(window, within), "Hyperlink", tag);
  const ui::Rect text = link->parent()->bounds();
  const int y = (text.top + text.bottom) / 2;
  for (int x = text.left; x < text.right; ++x) {
    for (ui::markup::Element* hit = window.document().HitTest({x, y}); hit != nullptr; hit = hit->parent()) {
      if (hit != link) continue;
      ui::testing::Click(window, {x + 2, y});
      return;
    }
  }
  ADD_FAILURE() << "no point of the link " << tag;
}

}  // namespace partner_channels_testing
