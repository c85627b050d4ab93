/*
 * Flushes the stdio buffers by hand because _exit skips that.
 */
#include "process_end.hpp"

#include <cstdio>
#include <unistd.h>

namespace quorin {

void endProcess(int status) noexcept {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

}  // namespace quorin
