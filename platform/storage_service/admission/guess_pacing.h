// The pace of answers to one guesser of a secret (an iSCSI CHAP answer, a control login): once an
// address has given a wrong answer for a name, every later answer of that address for that name
// waits its turn before it is checked, right or wrong, the k-th after k failures in a row kFirstDelay times 2^(k-1) (at
// most kLongestDelay) after the one before. An answer checked only after the wait tells a
// guesser nothing sooner, however many connections it spreads its guesses over; a right answer
// starts the count afresh. Other addresses keep their pace, for every name, so that a guesser
// slows down no one elsewhere; other names of the address too, while it counts them one by one.
//
// An address has at most kNamesPerAddress names counted one by one; its failures for names
// beyond those share one count of their own, which paces its answers for every name it has no
// count for. So an address's failures with fresh names never displace its own counts (a guesser
// cannot buy back its pace for the administrator's name with a flood of fresh names), and a
// flood of them is paced as one name. At most kKept counts are kept in all: when they are full,
// the address whose last failure is oldest is forgotten for a new count of another. An answer
// whose turn lies too far ahead is refused unchecked. The waits run on the current os clock.
// Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace storage_service {

class GuessPacing {
 public:
  static constexpr uint64_t kFirstDelay = 100;    // milliseconds
  static constexpr uint64_t kLongestDelay = 3200;
  static constexpr size_t kKept = 4096;
  static constexpr size_t kNamesPerAddress = 16;
  // The furthest turn an answer takes: one whose turn would come later is refused unchecked, so
  // that a guesser cannot book turns far ahead (each connection it drops keeps its turn) and
  // keep the pair's owner waiting longer than that.
  static constexpr uint64_t kFurthestTurn = 4 * kLongestDelay;

  // Waits until the answer of `address` for `name` may be checked (at once while that pair
  // has no failures); returns how long it waited, in milliseconds, or nothing when the answer
  // is refused unchecked (its turn lies beyond kFurthestTurn).
  std::optional<uint64_t> AwaitTurn(std::string_view address, std::string_view name);
  // The answer just checked was wrong, or right. A right answer for a name without a count of
  // its own leaves the address's count of other names as it is: a guesser's right login to an
  // account of its own does not end the pace of the names it guesses.
  void Failed(std::string_view address, std::string_view name);
  void Succeeded(std::string_view address, std::string_view name);

 private:
  struct Count {
    unsigned failures = 0;
    uint64_t next_turn = 0;     // monotonic milliseconds of the next answer's turn
  };
  struct Address {
    std::map<std::string, Count, std::less<>> names;  // at most kNamesPerAddress
    Count other_names;                                // the failures for every name beyond
    uint64_t last_failure = 0;
  };

  // With lock_ held: the count that paces the answers of `address` for `name`, or null.
  Count* CountFor(std::string_view address, std::string_view name);
  // With lock_ held: forgets the addresses whose last failure is oldest, other than `keeping`,
  // until `more` further counts fit within kKept.
  void MakeRoom(size_t more, std::string_view keeping);

  std::mutex lock_;
  std::map<std::string, Address, std::less<>> addresses_;
  size_t kept_ = 0;  // counts in addresses_: one per address and one per counted name
};

}  // namespace storage_service
