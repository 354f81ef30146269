// AddressSanitizer's settings for every fuzzer (ASAN_OPTIONS still overrides them).
//
// It holds freed memory back (its quarantine, 256 MB by default) to catch a later use of it; at
// a fuzzer's allocation rate that fills within seconds, and with its redzones it made up most of
// a 500-700 MB resident size. 16 MB still holds what the last few inputs freed, so a use after
// free within an input is caught, and the fuzzers stay under 100 MB and run faster.

extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}
