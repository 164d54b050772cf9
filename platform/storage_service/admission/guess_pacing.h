// The pace of answers to one guesser of a secret (an iSCSI CHAP answer, a control login): once an
// address has given a wrong answer for a name, every later answer of that address for that name
// waits its turn before it is checked, right or wrong, the k-th after k failures in a row kFirstDelay times 2^(k-1) (at
// most kLongestDelay) after the one before. An answer checked only after the wait tells a
// guesser nothing sooner, however many connections it spreads its guesses over; a right answer
// starts the count afresh. Other names, and the same name from other addresses, keep their
// pace, so that a guesser slows down no one else. At most kKept pairs are counted (the one
// whose last failure is oldest gives way), and an answer whose turn lies too far ahead is
// refused unchecked. The waits run on the current os clock. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace storage_service {

class GuessPacing {
 public:
  static constexpr uint64_t kFirstDelay = 100;    // milliseconds
  static constexpr uint64_t kLongestDelay = 3200;
  static constexpr size_t kKept = 4096;
  // The furthest turn an answer takes: one whose turn would come later is refused unchecked, so
  // that a guesser cannot book turns far ahead (each connection it drops keeps its turn) and
  // keep the pair's owner waiting longer than that.
  static constexpr uint64_t kFurthestTurn = 4 * kLongestDelay;

  // Waits until the answer of `address` for `name` may be checked (at once while that pair
  // has no failures); returns how long it waited, in milliseconds, or nothing when the answer
  // is refused unchecked (its turn lies beyond kFurthestTurn).
  std::optional<uint64_t> AwaitTurn(std::string_view address, std::string_view name);
  // The answer just checked was wrong, or right.
  void Failed(std::string_view address, std::string_view name);
  void Succeeded(std::string_view address, std::string_view name);

 private:
  struct Count {
    unsigned failures = 0;
    uint64_t next_turn = 0;     // monotonic milliseconds of the next answer's turn
    uint64_t last_failure = 0;
  };
  using Key = std::pair<std::string, std::string>;

  std::mutex lock_;
  std::map<Key, Count, std::less<>> counts_;
};

}  // namespace storage_service
