#pragma once

#include <string>

namespace os {
class DynamicLibrary;
}
namespace xml {
class XmlDocument;
}
class GenericPlugin;

// The readers of plug-in descriptions (root element "lumiVanePlugin", validated against the
// plug-in schema while it is parsed; external references are never resolved and the network is
// never reached). Each returns a new GenericPlugin owned by the caller, holding the
// description's identity, its language tables and what its sections declare, or null: after
// the log line below for a description that does not parse or validate, silently for a
// description whose root is not "lumiVanePlugin" or a module without a description. Called on
// the plug-in loader's thread.

// The description a module carries as its resource "PLG" "IDR_PLUGIN", with the module's
// language resource "LOCALIZATIONS" "IDR_LOCALIZATIONS_EN" and its icons. `folder` (ending with
// a separator) holds the plug-in's language files and icon files. Logs
// "LoadPluginFromDllResource FAILED! Reason=%s, line=%s, file=%s" with the module's path.
GenericPlugin* LoadPluginFromDllResource(const std::string& folder, const os::DynamicLibrary& module,
                                         const xml::XmlDocument* schema);

// The description file `folder` + `fileName`. Logs "Load plugin was FAILED! Reason=%s, line=%s,
// file=%s" with the file's path.
GenericPlugin* LoadPluginFromXmlFile(const std::string& folder, const std::string& fileName,
                                     const xml::XmlDocument* schema);
