// The font configuration library keeps caches for the life of the process;
// LeakSanitizer is not to report them as leaks of the window tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
