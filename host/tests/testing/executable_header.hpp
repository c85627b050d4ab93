#pragma once

#include "testing/minisign_tool.hpp"

#include <string>

namespace quorin::testing {

// The first bytes of this test program's own executable: an ELF header of the machine it runs on.
inline std::string thisExecutableHeader() { return readFile("/proc/self/exe").substr(0, 64); }

// `bytes` beginning with this machine's ELF header, as every package the updater installs must.
inline std::string asExecutable(std::string bytes) { return bytes.replace(0, 64, thisExecutableHeader()); }

}  // namespace quorin::testing
