#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"

// One entry of a markup list box: its markup (parsed by the list's context), the owner's tag,
// and whether the user may choose it. UI thread.
class MARKUP_LISTITEM {
 public:
  explicit MARKUP_LISTITEM(const ui::markup::MarkupContext& context);
  virtual ~MARKUP_LISTITEM() = default;
  MARKUP_LISTITEM(const MARKUP_LISTITEM&) = delete;
  MARKUP_LISTITEM& operator=(const MARKUP_LISTITEM&) = delete;

  // Replaces the markup (and its picture); a text that does not parse leaves no element.
  void SetMarkup(std::string_view markup);
  const std::string& GetMarkup() const { return document_.markup(); }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  std::string GetTag() const { return tag_; }
  void SetSelectable(int selectable) { selectable_ = selectable; }
  bool IsSelectable() const { return selectable_ != 0; }

  ui::markup::Element* element() const { return document_.root(); }
  ui::markup::MarkupDocument& document() { return document_; }

 private:
  ui::markup::MarkupDocument document_;
  std::string tag_;
  int selectable_ = 1;
};

// A list box whose entries are small markup documents: each is measured to its own height
// (again when the list is resized), drawn with a light-blue background when it is selected and
// selectable, and an entry marked not selectable is never shown selected; a click on one clears
// the selection. The list is the context its entries' markup is parsed in. Entries without a
// picture (no markup, or markup that does not parse) keep the default height and draw nothing.
// Outside texts go into an entry's markup through ui::markup::EscapeText. UI thread.
class CMarkupListCtrl : public ui::ListBox {
 public:
  // The selected entry's background.
  static constexpr ui::Color kSelectedBackground{203, 228, 245};

  CMarkupListCtrl();
  ~CMarkupListCtrl() override;

  // The window: an owner-drawn list box of variable heights without strings.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style = 0);

  const ui::markup::MarkupContext& markup_context() const { return context_; }

  void ResetContent();
  // Inserts the entry at `index` (-1: at the end); its index.
  int InsertItem(int index, const SharedPtr<MARKUP_LISTITEM>& entry);
  // The entry at `index`; empty outside 0 .. count - 1.
  SharedPtr<MARKUP_LISTITEM> GetItem(int index) const;

  void DrawItem(ui::DrawItemInfo& item) override;
  void MeasureItem(ui::MeasureItemInfo& item) override;
  void DeleteItem(ui::DeleteItemInfo& item) override;
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  void OnSize(int width, int height) override;

 private:
  int EntryHeight(MARKUP_LISTITEM& entry, int default_height) const;

  ui::markup::MarkupContext context_;
  SharedPtr<std::vector<SharedPtr<MARKUP_LISTITEM>>> entries_;
};
