#pragma once

#include <string>

class StorageDescriptor;
namespace ui {
class Image;
}

// The state a clustered storage shows (the clusters report's state column, the storage page's
// synchronisation row): "OK", or the state of its first node whose device is in trouble, with
// that device's small icon in `icon` when one is asked for. A device the server could not open
// has no text of its plug-in's: it shows the server's state of it ("Non-active", "Disabled")
// rather than an empty state. UI thread (the texts are translated).
std::string StorageStatusText(const StorageDescriptor& storage, ui::Image* icon);
