// lumivane-services create NAME PROGRAM [ARG...] | delete NAME | start NAME | stop NAME | list |
// boot. Exit status 0 on success; else 1, with the error's number and text on standard error
// (2 for a command line it does not understand).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/option_reader.h"
#include "platform/os/service.h"

namespace {

// Returns the exit status, so a command can report and leave in one statement.
int Failed(const std::string& what, os::ErrorCode error) {
  std::fprintf(stderr, "lumivane-services: %s: error %u: %s\n", what.c_str(), error, os::ErrorText(error).c_str());
  return 1;
}

// Needs at least three words, which main checks. The command line starts with the program itself,
// as argv does: "create spool /bin/spoold -v" gives the executable /bin/spoold and the command
// line "/bin/spoold", "-v".
int Create(const std::vector<std::string>& words) {
  os::ServiceConfig config;
  config.executable = words[2];
  config.display_name = words[1];
  config.start_type = os::ServiceStartType::kAutomatic;  // as the installer creates its service
  config.command_line.assign(words.begin() + 2, words.end());
  const os::ErrorCode error = os::CreateService(words[1], config);
  return error == os::kErrorSuccess ? 0 : Failed("cannot create service '" + words[1] + "'", error);
}

// Names and states are read in separate calls, so a service can vanish in between; that one is
// skipped. Any other error ends the listing, with the rows already printed left on standard
// output. Columns are separated by tabs for scripts.
int List() {
  std::vector<std::string> names;
  os::ErrorCode error = os::ServiceNames(&names);
  if (error != os::kErrorSuccess) return Failed("cannot list the services", error);
  for (const std::string& name : names) {
    os::ServiceStatus status;
    if ((error = os::QueryServiceStatus(name, &status)) == os::kErrorServiceDoesNotExist) continue;  // just deleted
    if (error != os::kErrorSuccess) return Failed("cannot query service '" + name + "'", error);
    std::printf("%s\t%s\t%d\n", name.c_str(), os::ServiceStateWord(status.state), status.process_id);
  }
  return 0;
}

int Boot() {
  std::vector<os::ServiceFailure> failures;
  const os::ErrorCode error = os::StartAutomaticServices(&failures);
  // One service that fails does not hide the others: each gets its own line, and the status Failed
  // returns is dropped here.
  for (const os::ServiceFailure& failure : failures) Failed("cannot start service '" + failure.name + "'", failure.error);
  // An error without a failed service concerns the run as a whole; without this line the tool
  // would exit with 1 and say nothing.
  if (failures.empty() && error != os::kErrorSuccess) return Failed("cannot start the automatic services", error);
  return error == os::kErrorSuccess ? 0 : 1;
}

// What is wrong with a command line that names no command, or a command with other words than
// it takes.
std::string Misused(const std::vector<std::string>& words) {
  // Keep this table in step with the commands main runs, since a command left out here is reported
  // as unknown when its words are wrong. "start" alone gives "command start NAME, not 'start'".
  static constexpr struct {
    const char* command;
    const char* words;
  } kForms[] = {{"create", " NAME PROGRAM [ARG...]"}, {"delete", " NAME"}, {"start", " NAME"},
                {"stop", " NAME"},  {"list", ""},  {"boot", ""}};
  std::string given;
  for (const std::string& word : words) given.append(given.empty() ? "" : " ").append(word);
  for (const auto& form : kForms) {
    if (words[0] == form.command) {
      return std::string("command ").append(form.command).append(form.words).append(", not '" + given + "'");
    }
  }
  return "unknown command '" + words[0] + "'";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  os::OptionReader reader("lumivane-services");
  reader.Synopsis({"lumivane-services create NAME PROGRAM [ARG...]",
                   "lumivane-services delete NAME | start NAME | stop NAME", "lumivane-services list | boot"});
  reader.Operand(os::TextListValue(&words, "COMMAND"), "create, delete, start, stop, list or boot, with its words");
  reader.OperandsEndOptions();  // a created service's own arguments follow its program
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  const std::string& command = words[0];
  if (command == "create" && words.size() >= 3) return Create(words);
  // With an extra word, "list x" falls through to the two-word branch, matches no command there
  // and is refused at the end.
  if ((command == "list" || command == "boot") && words.size() == 1) return command == "list" ? List() : Boot();
  if (words.size() == 2) {
    const std::string& name = words[1];
    // Stands for "no command matched" until one of the calls below replaces it; it leads to the
    // usage message instead of a service error.
    os::ErrorCode error = os::kErrorInvalidFunction;
    if (command == "delete") error = os::DeleteService(name);
    else if (command == "start") error = os::StartService(name);
    else if (command == "stop") error = os::StopService(name);
    if (error == os::kErrorSuccess) return 0;
    if (error != os::kErrorInvalidFunction) return Failed("cannot " + command + " service '" + name + "'", error);
  }
  // Also reached by known commands with the wrong number of words, such as "create x" or "stop a
  // b".
  return reader.Refuse(Misused(words));
}
