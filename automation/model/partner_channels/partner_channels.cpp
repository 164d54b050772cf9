#include "automation/model/partner_channels/partner_channels.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "foundation/text/text_lists.h"

namespace lumivanex {
namespace {

// An entry's prefix ("#p2=") is this long; its third character is the partner's node number.
constexpr size_t kEntryPrefix = 4;
constexpr size_t kNumberAt = 2;

// Appends "address:kind:port:n," for every channel of the partner's entry of `list`; false when
// the list has no entry for the partner. An entry too short to name a partner names none.
bool AppendChannels(const std::string& list, const char* kind, int partner, int* number, std::string* text) {
  for (const std::string& entry : NonEmptyItems(list, ';')) {
    if (entry.size() <= kNumberAt || entry[kNumberAt] - '0' != partner) continue;
    const std::string_view channels = std::string_view(entry).substr(std::min(entry.size(), kEntryPrefix));
    for (const std::string& item : NonEmptyItems(channels, ',')) {
      const size_t colon = item.find(':');
      const std::string address = colon == std::string::npos ? "" : item.substr(0, colon);
      const std::string port = colon == std::string::npos ? item : item.substr(colon + 1);
      text->append(address).append(":").append(kind).append(":").append(port).append(":");
      text->append(std::to_string(++*number)).append(",");
    }
    return true;
  }
  return false;
}

}  // namespace

std::string BuildPartnerChannels(const std::string& syncList, const std::string& heartbeatList, int partner) {
  std::string text;
  int number = 0;
  if (!AppendChannels(syncList, "sync", partner, &number, &text)) return "-1";
  if (!AppendChannels(heartbeatList, "heartbeat", partner, &number, &text)) return "-1";
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace lumivanex
