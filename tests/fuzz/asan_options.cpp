// Sanitizer defaults for the fuzz targets. AddressSanitizer keeps up to 256 MB of freed memory in
// quarantine by default, and all of it counts towards the fuzzer's memory limit: with a small
// quarantine the limit measures what an input really keeps allocated.
extern "C" const char *__asan_default_options() {
  return "quarantine_size_mb=16";
}
