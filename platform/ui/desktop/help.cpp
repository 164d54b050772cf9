/*
 * Turns a help topic into the path of an HTML page and hands that path to the desktop opener.
 */
#include "platform/ui/desktop/help.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/desktop/desktop_opener.h"

namespace ui {

namespace {
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // The three-iterator std::equal trusts the second range to be long enough, so a shorter text
  // must be turned away first.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}
}  // namespace

std::string HelpTopicLocation(std::string_view topic) {
  std::string text(topic);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::string file = text;
  std::string page = "index.htm";
  if (const auto split = text.find("::"); split != std::string::npos) {
    file = text.substr(0, split);
    // For "a.chm::/b.htm" the split is at 5, so the page starts as "/b.htm" and the loop strips
    // its slash.
    page = text.substr(split + 2);
    while (!page.empty() && page.front() == '/') page.erase(page.begin());
  }
  if (EndsWithNoCase(file, ".chm")) file.resize(file.size() - 4);
  return file + "/" + page;
}

bool ShowHelpTopic(std::string_view topic) {
  if (topic.empty()) return false;
  return OpenWithDesktop(HelpTopicLocation(topic));
}

}  // namespace ui
