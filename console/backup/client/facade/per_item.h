#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "console/backup/client/facade/blocking_command.h"
#include "console/backup/client/facade/facade_addressing.h"
#include "console/backup/client/quarlen_response.h"

// The facade's per-item loops: one command per item of a list, one after the other.
namespace backup_blocking {

// What a time-out of one item does: end the method (status 2, 1), or go on to the result check
// as if answered.
enum class ItemTimeout { kEndsTheMethod, kGoesOnToTheCheck };
// What an answered item does: go on only when it succeeded, or go on in any case.
enum class ItemAnswer { kChecked, kUnchecked };

// The item at `index` as a command built with `shared` (null: a private response); nothing at
// the end of the list; an empty command for an item to skip.
using ItemCommand = std::function<std::optional<SharedPtr<QuarlenCommand>>(
    int index, const SharedPtr<QuarlenResponse>* shared)>;

// Runs the items. With `privateResponse` each item is judged by its own response (a timed-out
// item going on to the check is judged by nothing and goes on); otherwise by the caller's,
// which every command shares. A send failure ends the method with status 3; a failed check with
// status 0 and 1; the end of the list with status 0 and 0.
EQuarlenResponse RunPerItem(const SharedPtr<QuarlenResponse>& response, bool privateResponse,
                            const ItemCommand& item, ItemTimeout timeout, ItemAnswer answer);

// The command each item of a server's list (its pools, agents or hypervisors) gets: `code` with
// `payload`, addressed to the item's client (`client`); items `wanted` turns down (every item
// when it is empty) and empty ones get none.
template <class Item>
struct ListItemCommand {
  uint32_t code = 0;
  std::function<bool(const Item&)> wanted;
  std::function<uint32_t(const Item&)> client;
  ItemTimeout timeout = ItemTimeout::kEndsTheMethod;
  ItemAnswer answer = ItemAnswer::kChecked;
  std::span<const uint8_t> payload = {};
};

// RunPerItem over `items`, each as `each` says.
template <class Item>
EQuarlenResponse RunPerListItem(const SharedPtr<BackupServer>& server,
                                const std::vector<SharedPtr<Item>>& items,
                                const SharedPtr<QuarlenResponse>& response, bool privateResponse,
                                const ListItemCommand<Item>& each) {
  return RunPerItem(
      response, privateResponse,
      [&](int index, const SharedPtr<QuarlenResponse>* shared)
          -> std::optional<SharedPtr<QuarlenCommand>> {
        if (index >= static_cast<int>(items.size())) return std::nullopt;
        const SharedPtr<Item>& item = items[static_cast<std::size_t>(index)];
        if (item.Get() == nullptr || (each.wanted && !each.wanted(*item))) {
          return SharedPtr<QuarlenCommand>();
        }
        return Build(shared, each.code, item, ServerAddressing(*server, each.client(*item)),
                     each.payload);
      },
      each.timeout, each.answer);
}

}  // namespace backup_blocking
