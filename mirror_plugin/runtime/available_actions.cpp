#include "mirror_plugin/runtime/available_actions.h"

#include <algorithm>
#include <regex>

namespace duplane {
namespace {

const std::regex& ShortForm() {
  static const std::regex pattern("name:(.[^,\n]*),available:(yes|no)\n", std::regex::ECMAScript);
  return pattern;
}

const std::regex& LongForm() {
  static const std::regex pattern(
      "name:(.[^,\n]*),available:(yes|no),errorsource:(.[^,\n]*),errorstring:\"(.[^\"]*)\","
      "errorIDS:(.[^,\n]*)\n",
      std::regex::ECMAScript);
  return pattern;
}

}  // namespace

void ParseAvailableActions(const std::string& text, std::vector<ActionRecord>& records) {
  try {
    auto rest = text.cbegin();
    while (rest != text.cend()) {
      std::smatch short_match;
      std::smatch long_match;
      const bool short_found = std::regex_search(rest, text.cend(), short_match, ShortForm());
      const std::smatch* match = nullptr;
      if (short_found && short_match.position(0) == 0) {
        match = &short_match;
      } else {
        const bool long_found = std::regex_search(rest, text.cend(), long_match, LongForm());
        if (long_found && (!short_found || long_match.position(0) < short_match.position(0))) {
          match = &long_match;
        } else if (short_found) {
          match = &short_match;
        }
      }
      if (match == nullptr) break;
      ActionRecord record;
      record.name = (*match)[1].str();
      record.available = (*match)[2].str() == "yes";
      if (match->size() > 3) {
        record.error_source = (*match)[3].str();
        record.error_string = (*match)[4].str();
        record.error_message_key = (*match)[5].str();
      }
      records.push_back(std::move(record));
      rest = (*match)[0].second;
    }
  } catch (const std::exception&) {
    // The matcher gave up (out of memory, too complex); what was read stays.
  }
}

std::vector<ActionRecord>::iterator FindAction(std::vector<ActionRecord>& records,
                                               const std::string& name) {
  return std::find_if(records.begin(), records.end(),
                      [&name](const ActionRecord& record) { return record.name == name; });
}

}  // namespace duplane
