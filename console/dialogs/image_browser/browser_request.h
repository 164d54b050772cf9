#pragma once

#include <string>
#include <string_view>

// The command document of one image-browser request to a storage-service plug-in ("ImageDirs",
// "ListDir", "CreateDir", "Delete"): `control` with the plug-in as module id and plug-in name,
// the function and the directory name. The transform table turns it into the line
// `control <plugin> -<function>:"<dirname>"`; the values travel unchanged in CDATA, so no text
// of a name can add an element. Any thread.
std::string BrowserRequest(std::string_view pluginName, std::string_view function,
                           std::string_view dirname);
