// Read by LeakSanitizer in the sanitizer tree; an unused function elsewhere.
//
// SDL 2 before 2.28 keeps each thread's last error in a buffer it frees only
// for threads of its own; the sound output's thread is not one.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\n";
}
