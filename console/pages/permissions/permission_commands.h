#pragma once

#include "foundation/memory/shared_ptr.h"

class Permission;
class SnapinItem;
class Target;

// What the pages that list CHAP permissions do for their Add, Edit and Delete, the same on each:
// the permission dialog (or the removal question), then the console controller's operation,
// which reports its own failures, then the server's permissions read again. `item` is the
// page's tree item (its server and connection); `target` is empty for the server's own
// permissions. Each is true when the server changed and its permissions were read again, false
// for a dialog cancelled, a No, a failed operation or no controller. UI thread.
bool AddPermissionThroughDialog(const SnapinItem& item, const SharedPtr<Target>& target);
// The dialog edits a copy: the listed permission keeps what the server sent.
bool EditPermissionThroughDialog(const SnapinItem& item, const SharedPtr<Target>& target, const Permission& permission);
// "Do you want to delete Permission <target CHAP name>?", then the removal with "force" as
// given.
bool RemovePermissionAfterAsking(const SnapinItem& item, const SharedPtr<Target>& target,
                                 const SharedPtr<Permission>& permission, bool force);
