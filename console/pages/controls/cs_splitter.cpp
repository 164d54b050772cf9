#include "console/pages/controls/cs_splitter.h"

#include "platform/ui/app/profile.h"

CSSplitter::~CSSplitter() { Destroy(); }

std::string CSSplitter::ProfileSection() const { return kProfileSectionPrefix + std::to_string(id_); }

bool CSSplitter::Create(uint32_t style, ui::Window* parent, ui::Window* left, ui::Window* right, unsigned id,
                        const ui::Rect& rect, int min_left_width, int min_right_width) {
  id_ = id;
  if (!ui::Splitter::Create(parent, static_cast<int>(id), rect) || !AdoptPanes(left, right)) return false;
  SetBarThickness(kBarThickness);
  SetDragBounds(min_left_width, min_right_width);
  if ((style & kSideBySide) != 0) {
    side_by_side_ = true;
    // The left pane runs from the left edge to the stored position.
    SetPosition(ui::GetProfileInt(ProfileSection(), kProfileEntry, 2 * min_left_width));
  }
  return true;
}

void CSSplitter::OnDestroy() {
  // Stored before the panes go back to the dialog.
  const int left_width = GetLeftWidth();
  if (side_by_side_ && left_width > 0) ui::WriteProfileInt(ProfileSection(), kProfileEntry, left_width);
  ui::Splitter::OnDestroy();
}
