/*
 * Stores event subscribers, named handlers, the image manager and the default font for the
 * documents that share a context. Handlers are held by shared pointers, and running one takes its
 * own reference first, so a handler may remove or replace itself while it runs.
 */
#include "platform/ui/markup/context.h"

#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/tree_builder.h"

namespace ui::markup {

// Defined here because the owned ImageManager is only declared in the header, and destroying it
// needs the full type.
MarkupContext::MarkupContext() = default;
MarkupContext::~MarkupContext() = default;

// An empty function is ignored, since calling one would throw.
void MarkupContext::AddHandler(MarkupEvent event, EventHandler handler) {
  if (handler) handlers_[event].push_back(std::make_shared<EventHandler>(std::move(handler)));
}

// An empty handler removes the name, so HasNamedHandler then answers false.
void MarkupContext::SetNamedHandler(std::string name, EventHandler handler) {
  if (!handler) {
    named_.erase(name);
    return;
  }
  named_[std::move(name)] = std::make_shared<EventHandler>(std::move(handler));
}

bool MarkupContext::HasNamedHandler(std::string_view name) const { return named_.find(name) != named_.end(); }

void MarkupContext::RemoveHandlers() {
  handlers_.clear();
  named_.clear();
}

void MarkupContext::SetImageManager(ImageManager* images) { images_ = images; }

// Also makes the context's own manager the current one, replacing any set through SetImageManager.
ImageManager& MarkupContext::OwnImageManager() {
  if (!own_images_) own_images_ = std::make_unique<ImageManager>();
  images_ = own_images_.get();
  return *own_images_;
}

void MarkupContext::SetDefaultFont(std::string family, double size) {
  font_family_ = std::move(family);
  // A size of zero or less changes only the family and keeps the earlier size.
  if (size > 0) font_size_ = size;
}

std::unique_ptr<Element> MarkupContext::Parse(std::string_view markup, std::vector<std::string>* problems) const {
  return BuildTree(markup, problems);
}

// The handled flag is read after each call, so the first subscriber runs even if it was already
// set. One removed during the event still runs, as the copied list holds it.
bool MarkupContext::Raise(MarkupEvent event, Element& sender, EventArgs& args) const {
  auto subscribers = handlers_.find(event);
  if (subscribers == handlers_.end()) return false;
  // A copy: a handler may add or remove handlers while the event runs.
  const std::vector<std::shared_ptr<EventHandler>> list = subscribers->second;
  bool ran = false;
  for (const auto& handler : list) {
    (*handler)(sender, args);
    ran = true;
    if (args.handled) break;
  }
  return ran;
}

// True means that the handler ran, not that it set the handled flag.
bool MarkupContext::InvokeNamed(std::string_view name, Element& sender, EventArgs& args) const {
  auto found = named_.find(name);
  if (found == named_.end()) return false;
  const std::shared_ptr<EventHandler> handler = found->second;  // survives its own removal
  (*handler)(sender, args);
  return true;
}

}  // namespace ui::markup
