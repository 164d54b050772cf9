#pragma once

#include <string>

namespace os {
class DynamicLibrary;
}
namespace xml {
class XmlDocument;
}
class IPlugin;

// Plug-ins built from an XML description (root element "lumiVanePlugin" with the attributes
// name, version, uid and description, validated against the plug-in schema). Such a plug-in
// reports what its description says and declares no device types or views of its own. Both
// readers return a new plug-in owned by the caller, or null after logging why the description
// did not load. Called on the plug-in loader's thread.

// The description carried by a module as its resource "PLG" "IDR_PLUGIN". Logs
// "LoadPluginFromDllResource FAILED! Reason=%s, line=%s, file=%s".
IPlugin* LoadPluginFromDllResource(const std::string& folder, const os::DynamicLibrary& module,
                                   const xml::XmlDocument* schema);

// The description file `folder` + `fileName`. Logs "Load plugin was FAILED! Reason=%s, line=%s,
// file=%s".
IPlugin* LoadPluginFromXmlBuffer(const std::string& folder, const std::string& fileName,
                                 const xml::XmlDocument* schema);
