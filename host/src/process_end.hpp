#pragma once

namespace quorin {

// Ends the host at once with `status`. Standard output and error are flushed first, so that the
// last line reaches a pipe; no teardown runs, which matters inside a WebKit or GTK callback.
[[noreturn]] void endProcess(int status) noexcept;

}  // namespace quorin
