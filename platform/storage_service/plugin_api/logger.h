// The service's logger object, handed to a plug-in as the address in the value of the pair
// kLoggerKey (name_value.h) at initialisation. The service owns it for the life of the process;
// WriteLine may be called from any thread at once, and Level and CategoryMask may change at any
// time (a plug-in reads them at every statement).
#pragma once

#include <cstdint>
#include <string>

namespace ssc {

class LoggerObject {
 public:
  LoggerObject(const LoggerObject&) = delete;
  LoggerObject& operator=(const LoggerObject&) = delete;

  // Slot 1: takes one finished, zero-terminated line. The result is the plug-in's to pass on.
  virtual int WriteLine(const char* line) = 0;
  // Slot 2: the text a line's prefix shows for a category number.
  virtual const char* GetCategoryText(int category) = 0;
  // Slot 3: writes out what the logger holds; plug-ins do not call it.
  virtual void Flush() = 0;
  // Slot 4: texts that must be cut out of every line (secrets); slot 5: how many.
  virtual const char* const* GetCutStrings() = 0;
  virtual uint32_t GetCutStringCount() = 0;

  int32_t Level = 0;          // a statement of severity S is written when Level >= S
  uint32_t CategoryMask = 0;  // bit N set: category N enabled

 protected:
  LoggerObject() = default;
  ~LoggerObject() = default;
};

// Category numbers that cross the boundary (bit numbers of CategoryMask).
inline constexpr int kLogCategoryAssert = 0;
inline constexpr int kLogCategoryTrace = 1;
inline constexpr int kLogCategoryPersistentReservation = 2;
inline constexpr int kLogCategoryScsiFilter = 8;
inline constexpr int kLogCategoryPlugin = 21;
inline constexpr int kLogCategoryStorage = 28;

// The text form of the logger's address in the kLoggerKey pair ("0x" and hexadecimal digits),
// and its reading back; null for a text that is no address.
std::string FormatLoggerAddress(const LoggerObject* logger);
LoggerObject* ParseLoggerAddress(const char* text);

}  // namespace ssc
