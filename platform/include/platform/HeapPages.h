#pragma once
// Huge pages for the heap, where the host gives them on request (Linux with
// transparent huge pages set to "always" or "madvise"). A table of 100,000
// rows touches some 40 MB of fresh heap; each first touch of a 4 KiB page is
// a fault, and on a virtual machine a fault costs some 10 microseconds. A
// 2 MiB page is one fault for 512 of them.

namespace platform {

/// Advises huge pages for what the heap grew by since the last call. The
/// first call also lets the heap grow in steps of 32 MiB, and takes blocks of
/// up to that size from the heap as well, so that nearly all of an analysis
/// lies in advised steps. Cheap where the heap did not grow; call it where
/// the analysis may have grown it (after each batch of references). Does
/// nothing on other hosts.
void adviseHeapGrowth() noexcept;

} // namespace platform
