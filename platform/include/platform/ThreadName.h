#pragma once
// Names for the program's own threads, so that top and perf tell the
// reading, examining and searching apart from the analysis.

namespace platform {

/// Names the calling thread where the host shows thread names (Linux; at
/// most 15 bytes there); elsewhere does nothing.
void nameThisThread(const char* name) noexcept;

} // namespace platform
