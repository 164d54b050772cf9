#pragma once

#include <string>

// The help file of the product of the server selected in the console's navigation tree, without
// its ".chm" extension (the catalogue names its files with or without it); empty without a
// front controller, a tree, a selected server or a product. UI thread.
std::string SelectedProductHelpFile();
