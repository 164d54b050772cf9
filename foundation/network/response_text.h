#pragma once

#include <string>
#include <string_view>

// The text of the first child element named `elementName` of the `response` element of a
// server's XML reply text (the comma-separated value lists servers return in `Value`). Empty when
// either text is empty, the reply does not parse, or there is no such element. Never throws;
// any thread.
std::string GetResponseChildText(std::string_view replyText, std::string_view elementName);
