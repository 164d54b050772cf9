/*
 * Gives the pop-up code a callback that measures or paints markup text. Each call looks up a
 * parsed document by its full text in a small most-recently-used list, and parses only when the
 * text is not there.
 */
#include "platform/ui/markup/popup_renderer.h"

#include <QPainter>

#include <list>
#include <memory>
#include <utility>

#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/popup/popup_markup.h"

namespace ui::markup {

namespace {

// The documents of the pop-up markup shown lately, so that a pop-up's paints do not parse its
// text each time.
class PopupDocuments {
 public:
  MarkupDocument& For(const std::string& markup) {
    for (auto at = documents_.begin(); at != documents_.end(); ++at) {
      if (at->first == markup) {
        // Moves the node to the front without copying, so the document stays where it is.
        documents_.splice(documents_.begin(), documents_, at);
        return *documents_.front().second;
      }
    }
    auto document = std::make_unique<MarkupDocument>(context_);
    document->SetMarkup(markup);
    documents_.emplace_front(markup, std::move(document));
    // The 17th text drops the one unused for longest. The new document is at the front, so the
    // returned reference stays valid until later calls push it out.
    if (documents_.size() > kKept) documents_.pop_back();
    return *documents_.front().second;
  }

 private:
  static constexpr size_t kKept = 16;
  // Declared before documents_, so it outlives the documents built with it.
  MarkupContext context_;
  std::list<std::pair<std::string, std::unique_ptr<MarkupDocument>>> documents_;
};

}  // namespace

void InstallPopupMarkupRenderer() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Never deleted, so the callback can use it until the process ends.
  static auto* documents = new PopupDocuments();
  SetPopupMarkupRenderer([](QPainter* painter, const Rect& area, const std::string& markup) -> Size {
    MarkupDocument& document = documents->For(markup);
    // No painter means measure only; an area without width measures with no width limit.
    if (painter == nullptr) return document.Measure({area.Width() > 0 ? area.Width() : kInfinite, kInfinite});
    document.Paint(*painter, area);
    return document.root() != nullptr ? document.root()->desired_size() : Size{};
  });
}

}  // namespace ui::markup
