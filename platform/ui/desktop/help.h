#pragma once

// Help topics. The console names a topic as the platform's compiled help does:
// "<folder><file>.chm::/<page>" (or a help file alone). The programs ship each help file as a
// folder of HTML pages named like the file without ".chm", so the topic
// "/opt/lumivane/Help/console.chm::/gettingstarted.htm" is the page
// "/opt/lumivane/Help/console/gettingstarted.htm", which the desktop's browser shows.

#include <string>
#include <string_view>

namespace ui {

// The page a topic names (see above). A topic without "::" names its file's start page
// "index.htm". Backslashes in the topic become slashes.
std::string HelpTopicLocation(std::string_view topic);

// Shows the topic's page with the desktop opener; false when the topic is empty or the opener
// did not take it.
bool ShowHelpTopic(std::string_view topic);

}  // namespace ui
