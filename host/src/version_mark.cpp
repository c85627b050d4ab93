// The version as a line of text in the executable's data, where the station's launcher
// (packaging/start-terminal-app) reads it to choose between two images without running either.
// Linked into the executable itself (not a library), so the linker always keeps it.
extern const char kVersionMark[];
[[gnu::used]] const char kVersionMark[] = "\nquorin-terminal-version=" QUORIN_MARKED_VERSION "\n";
