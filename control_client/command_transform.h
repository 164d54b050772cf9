#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "control_client/transform_table.h"
#include "foundation/profile.h"

namespace xml {
class XmlElement;
}

// Turns a command's XML text (a `cmd` element, see LVCommandBuilder) into its protocol line by
// the transform table. The connection table sends the line on result kDone; on kRefused and
// kUnusedParameter it sends nothing; on the other results it sends the command's XML text instead.
//
// The console works on one process-wide table, loaded once at start-up (LoadTable, resource 285)
// and released at exit (ClearTable). The automation library gives each object its own table
// (resource 202, read when the object is made). An object is used by one thread at a time.
class CLVConnectTransformTo {
 public:
  enum Result {
    kDone = 0,
    kNoDocument = 2,       // no XML document could be created
    kNotXml = 4,           // the table is empty (console), or the command text is not XML
    kNoCommand = 5,        // the command text has no `cmd` element
    kNoTable = 6,          // the table has no entries (automation)
    kNoName = 7,           // the `cmd` element has no `name`
    kNoEntry = 8,          // the table has no entry for the command
    kRefused = 9,          // a value would change the shape of the line; nothing may be sent
    kUnusedParameter = 10, // test mode: a parameter that the line never uses; nothing is sent
  };

  // Console: works on the process-wide table. Automation: reads its own table from the
  // library's resource.
  explicit CLVConnectTransformTo(Profile profile);
  // Works on `table` (for callers with a table of their own, and tests).
  CLVConnectTransformTo(Profile profile, std::shared_ptr<const TransformTable> table);
  virtual ~CLVConnectTransformTo() = default;

  // The console's process-wide table, from the program's resource 285 of type "XML"; a missing
  // or malformed resource leaves it empty. Also loads a given text instead (tests).
  static void LoadTable();
  static void LoadTableFromText(std::string_view xmlText);
  static void ClearTable();

  // Test mode, process-wide: a command that hands a parameter its line never uses fails with
  // kUnusedParameter instead of losing the parameter silently ("pluginname", which described
  // operations hand every command, excepted). Off, unless the environment
  // variable LUMIVANE_UNUSED_PARAMETERS_FAIL is "1" (the test runner sets it for every test).
  static void SetUnusedParametersFail(bool on);
  static bool UnusedParametersFail();

  // Builds the line for `commandXml`. `commandName` is set once the `name` attribute has been
  // read (results kDone, kNoEntry, kRefused and kUnusedParameter). On every result but kDone
  // `line` receives the command XML text unchanged, except on kRefused and kUnusedParameter,
  // where it is emptied and GetRefusal names the parameter and why.
  int Transform(std::string_view commandXml, std::string& line, std::string& commandName);
  const std::string& GetRefusal() const { return refusal_; }

 private:
  // Writes the entry's parts for the parameters of `cmd`; kRefused when a value may not be
  // written, kUnusedParameter in test mode.
  int BuildLine(const TransformTable::CommandProperties& entry, const xml::XmlElement& cmd,
                std::string& line);

  Profile profile_;
  std::shared_ptr<const TransformTable> table_;
  std::string refusal_;
};
