// The font configuration library keeps caches for the life of the process;
// they are not leaks of ours. Read by the leak checker of sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
