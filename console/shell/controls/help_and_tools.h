#pragma once

// The Help command and the companion programs of the Tools menu: the help topic of the product
// of the selected server, and the programs installed beside the console, started without a
// shell.

#include <string>

class SnapinItem;

// The help topic for the selected item (null for none): "<help folder><file>.chm::/<topic>.htm"
// of the selected server's catalogue product when it names both; "BackupPluginHelp.chm" at
// "gettingstarted.htm" for the backup product's items; otherwise the storage default
// "Lumivane0409.chm" at "gettingstarted.htm".
std::string HelpTopicFor(const SnapinItem* selected);

// Opens HelpTopicFor(selected); false when nothing took it.
bool OpenHelp(const SnapinItem* selected);

// Starts the program at `path` with no arguments and no shell; the child is reaped when it
// ends. A program that does not start is only logged ("ShellExecute failed. Result code %d"
// and its path). UI thread.
bool StartCompanionTool(const std::string& path);
