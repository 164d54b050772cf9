// The one way the library asks a server's image-folder browser: the line
// "control <plug-in> -<Request>:"<path>"" on the server's main connection, through the generic
// "control" entry of the plug-in's module.
#pragma once

#include <string_view>

class CLVResponse;
class HostID;

namespace lumivanex {

// Sends the request into `reply` and returns the facade's result: kResponseOk when a reply came;
// kResponseRefused, nothing sent and the reason as the reply's description, for a path the line
// cannot carry (CR, LF, NUL or a double quote); kResponseFailed without a reply.
int SendBrowserRequest(const HostID& host, std::string_view plugin, std::string_view request,
                       std::string_view path, CLVResponse& reply);

// Whether the server accepted a listing ("ImageDirs", "ListDir") sent with the request's name as
// the reply's result key: status OK and the request's own answer no "Failed" or "Failure". The
// reply's success flag cannot tell: it counts any "Failed" in the text, a listed name included.
bool ListingAccepted(const CLVResponse& reply);

}  // namespace lumivanex
