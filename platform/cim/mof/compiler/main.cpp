// lumivane-cim-mofc: the build-time schema compiler. Reads MOF files and writes, into the
// output folder, one header per class (the requested classes and every class they need) and
// schema_0.cpp .. schema_7.cpp with the meta-classes.
//
//   lumivane-cim-mofc --out DIR --include-prefix PREFIX [--include-dir DIR]...
//                     [--class NAME]... [--depfile FILE] FILE.mof...
//
// Without --class every class of the files is generated. --depfile writes a make-style
// dependency file naming every MOF file read (includes too) for the build system.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/cim/mof/generator.h"
#include "platform/cim/mof/lexer.h"
#include "platform/cim/mof/parser.h"
#include "platform/cim/mof/resolved.h"
#include "platform/os/option_reader.h"

int main(int argc, char** argv) {
  std::string out, prefix, depfile;
  std::vector<std::string> include_dirs, classes, files;
  os::OptionReader reader("lumivane-cim-mofc");
  reader.Option("--out", os::TextValue(&out, "DIR"), "the folder the headers and schema sources go to").Required();
  reader.Option("--include-prefix", os::TextValue(&prefix, "PREFIX"), "the path the generated sources include by")
      .Required();
  reader.Option("--include-dir", os::TextListValue(&include_dirs, "DIR"), "one more folder of included MOF files");
  reader.Option("--class", os::TextListValue(&classes, "NAME"), "a class to generate, with the classes it needs")
      .Default("every class");
  reader.Option("--depfile", os::TextValue(&depfile, "FILE"), "write the MOF files read as a make dependency file");
  reader.Operand(os::TextListValue(&files, "FILE.mof"), "the MOF files to read");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;

  try {
    mof::Schema schema;
    for (const std::string& file : files) mof::read_file(file, include_dirs, &schema);
    std::vector<mof::Resolved_Class> resolved = mof::resolve(schema, classes);
    mof::write_files(out, mof::generate(resolved, schema, prefix));
    if (!depfile.empty()) {
      std::ofstream dep(depfile, std::ios::trunc);
      dep << out << "/schema_0.cpp:";
      for (const std::string& f : schema.files_read) dep << " \\\n  " << f;
      dep << "\n";
      if (!dep) {
        std::fprintf(stderr, "lumivane-cim-mofc: cannot write '%s'\n", depfile.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumivane-cim-mofc: %s\n", e.what());
    return 1;
  }
  return 0;
}
