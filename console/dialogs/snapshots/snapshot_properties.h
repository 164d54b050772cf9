#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class SnapShot;

// The markup of the snapshot manager's properties panel: the properties and the description of
// `snapshot`, or, without one, the notes heading with the busy message (and its icon) while a
// snapshot operation runs (`busy`) or the "not selected" message. Every server text is escaped;
// `descriptionWidth` is the panel's width in pixels, the description's column. Any thread.
std::string SnapshotPropertiesMarkup(const SharedPtr<SnapShot>& snapshot, bool busy, int descriptionWidth);
