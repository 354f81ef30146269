// SPDX-License-Identifier: Apache-2.0
// AddressSanitizer's settings for every fuzzer (ASAN_OPTIONS still overrides them).
//
// - It holds freed memory back (its quarantine, 256 MB by default) to catch a later use of it; at
//   a fuzzer's allocation rate that fills within seconds, and with its redzones it made up most of
//   a 500-700 MB resident size. 16 MB still holds what the last few inputs freed, so a use after
//   free within an input is caught.
// - It records where each block was allocated and freed, in a store of stack traces that never
//   shrinks. The fast unwinder walks frame pointers, which Qt's and FFmpeg's code does not keep,
//   so a trace through them picks up whatever the stack holds: nearly every allocation made a
//   new trace, and the store grew by about 400 bytes per input without end (past 600 MB in a
//   long run). The accurate unwinder keeps it bounded but runs eight times slower, so no traces
//   are kept; a report still shows the faulting access in full. To see where a block came from,
//   run the kept input again with ASAN_OPTIONS=malloc_context_size=30:fast_unwind_on_malloc=0.

extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16:malloc_context_size=0";
}
