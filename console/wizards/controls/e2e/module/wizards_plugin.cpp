// A console plug-in module made of its description alone: a wizard whose pages use the basic
// wizard controls and whose finish creates a target. It exports one function so that the
// module has a symbol of its own to export; the console finds its plug-in by its resources.
extern "C" __attribute__((visibility("default"))) int WizardsPluginModule() { return 1; }
