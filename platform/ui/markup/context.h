#pragma once

// The markup context: what the documents that share it have in common: the handlers of their
// events (the hyperlink and button clicks, the handlers that attributes such as
// MouseLeftButtonDown='OnClickByIcon' name), the image manager their Image elements find icons
// in, and their default font.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window/geometry.h"

namespace ui {
class ImageManager;
}

namespace ui::markup {

class Element;

// The events a context routes to its subscribers.
enum class MarkupEvent {
  kHyperlinkClick,  // a Hyperlink was clicked (pressed and released on it)
  kButtonClick,     // a Button, CheckBox or RadioButton (or a custom one) was clicked
};

// What a handler learns of an event. A handler that sets `handled` ends the event's route.
struct EventArgs {
  Element* source = nullptr;  // the deepest element under the pointer
  Point position;             // in the coordinates of the document's area
  bool handled = false;
};

// `sender` is the element the event belongs to: the hyperlink or button clicked, or the
// element whose attribute names the handler. Its Tag tells the handler what was clicked.
using EventHandler = std::function<void(Element& sender, EventArgs& args)>;

// Owned by the window or list that shows markup; must outlive the documents that use it. UI
// thread only. Handlers may register or remove handlers while they run. Not copyable.
class MarkupContext {
 public:
  MarkupContext();
  MarkupContext(const MarkupContext&) = delete;
  MarkupContext& operator=(const MarkupContext&) = delete;
  ~MarkupContext();

  // Adds a subscriber of `event`; subscribers run in the order added until one handles it.
  void AddHandler(MarkupEvent event, EventHandler handler);
  // The handler an attribute names (MouseLeftButtonDown='OnClickByIcon', Click='OnLink');
  // a second one under the same name replaces the first.
  void SetNamedHandler(std::string name, EventHandler handler);
  bool HasNamedHandler(std::string_view name) const;
  // Drops every subscriber and named handler (a window on its way out).
  void RemoveHandlers();

  // The image manager that bare-number Image sources refer to: one the caller keeps (null for
  // none), or the context's own, made on first use.
  void SetImageManager(ImageManager* images);
  ImageManager* image_manager() const { return images_; }
  ImageManager& OwnImageManager();

  // The font of text that sets none; by default "Segoe UI" at 12 pixels (the desktop's own
  // sans-serif face stands in when that face is not installed).
  void SetDefaultFont(std::string family, double size);
  const std::string& default_font_family() const { return font_family_; }
  double default_font_size() const { return font_size_; }

  // Parses `markup` into an element tree with this context's element types; null when the
  // text holds no element. What the parser had to forgive or leave out goes to `problems`.
  std::unique_ptr<Element> Parse(std::string_view markup, std::vector<std::string>* problems = nullptr) const;

  // For documents: runs the subscribers of `event` until one handles it; whether any ran.
  bool Raise(MarkupEvent event, Element& sender, EventArgs& args) const;
  // For documents: runs the named handler; false when there is none of that name.
  bool InvokeNamed(std::string_view name, Element& sender, EventArgs& args) const;

 private:
  std::map<MarkupEvent, std::vector<std::shared_ptr<EventHandler>>> handlers_;
  std::map<std::string, std::shared_ptr<EventHandler>, std::less<>> named_;
  ImageManager* images_ = nullptr;
  std::unique_ptr<ImageManager> own_images_;
  std::string font_family_ = "Segoe UI";
  double font_size_ = 12;
};

}  // namespace ui::markup
