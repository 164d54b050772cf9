#pragma once

// How the views and node dialogs show a node's boot path: the iSCSI target (and LUN, through
// one of the server's interfaces) that a client booting over the network starts from. A node
// without a `target` of its own inherits the nearest ancestor's. UI thread.

#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/xml/element.h"

class SnapinItem;

// The element is valid and carries all of `interface`, `port`, `proto`, `target` and `lun`.
bool HasOwnBootPath(const xml::XmlElement& element);

// With `own`: "alias (name)" of the server's target of that name (compared ignoring case), or the
// name alone when the server has none; without: "<Inherited>(name)".
std::string FormatBootPath(const SharedPtr<SnapinItem>& server, const std::string& targetName, bool own);

// The boot-path column of a node: its own `target`, else its nearest ancestor's (shown as
// inherited), else "Unassigned"; each text in the console's language.
std::string BootPathText(const SharedPtr<SnapinItem>& server, const xml::XmlElement& element, bool own);
