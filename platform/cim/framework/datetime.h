#pragma once

// The CIM datetime value: either a point in time (microseconds since 1970-01-01 00:00:00 UTC
// with the UTC offset in minutes it was written with) or an interval (a count of microseconds).
// Its text forms are the CIM ones: "yyyymmddhhmmss.mmmmmmsutc" for a point in time and
// "ddddddddhhmmss.mmmmmm:000" for an interval. Value semantics; a default Datetime is the zero
// interval.

#include <cstdint>
#include <string>
#include <string_view>

namespace cimple {

class Datetime {
 public:
  Datetime() = default;

  // The current UTC time of the process's current clock (platform/os), offset 0.
  static Datetime now();
  static Datetime interval(uint64_t microseconds);
  // A point in time; `offset_minutes` is the offset from UTC it is shown with (-999 .. 999).
  static Datetime timestamp(int64_t microseconds_since_1970, int offset_minutes = 0);

  // Takes the value of a CIM datetime text. The text "0" gives the zero interval. Returns
  // false, leaving the value as it was, for any other text that is not a CIM datetime.
  bool set(std::string_view text);

  // The CIM text form.
  std::string ascii() const;

  bool is_interval() const { return interval_; }
  bool is_timestamp() const { return !interval_; }
  // The interval length, or the point in time in UTC, in microseconds.
  int64_t usec() const { return usec_; }
  int offset() const { return offset_minutes_; }

  friend bool operator==(const Datetime& a, const Datetime& b) {
    return a.interval_ == b.interval_ && a.usec_ == b.usec_ &&
           a.offset_minutes_ == b.offset_minutes_;
  }

 private:
  bool interval_ = true;
  int64_t usec_ = 0;
  int offset_minutes_ = 0;
};

}  // namespace cimple
