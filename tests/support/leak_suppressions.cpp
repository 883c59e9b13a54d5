// Read by LeakSanitizer in the sanitizer tree; an unused function elsewhere.
//
// SDL 2 before 2.28 keeps each thread's last error in a buffer it frees only
// for threads of its own; the sound output's thread is not one.
//
// FluidSynth 2.4 starts libinstpatch in new_fluid_synth, which registers its
// GObject types once a process: the type system keeps them until the process
// ends. GLib has no frame pointers, so a report stops at g_malloc0 and names
// nothing else to suppress by.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\n"
           "leak:libglib-2.0.so\n";
}
