#pragma once

class ConsolePropertiesPane;
class Device;
class SnapinItem;

// Fills `pane` (emptied first, then rendered) with the properties of `item`'s device as the
// properties view of the device's type declares them: its first container's groups in order,
// a titled group for each group with a name, and a row (numbered from 1) for each property
// that shows for its value. Captions, group titles and value localisations are translated by
// the language of the plug-in that owns the device; without such a plug-in they stay as
// written and values are not localised. A value that begins with "#" and is longer than three
// characters loses its first four. A null item, an item without a device or a type without a
// view leaves the pane empty. UI thread.
void ShowDeviceProperties(ConsolePropertiesPane& pane, const SnapinItem* item);
// The same for `device` itself (a mirrored device's storage device); null leaves the pane empty.
void ShowDeviceProperties(ConsolePropertiesPane& pane, const Device* device);
