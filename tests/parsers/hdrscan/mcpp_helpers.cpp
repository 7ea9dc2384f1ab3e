// libmcpp keeps a few small allocations of every run for the life of the process; they are not
// ours to free, so the leak checker is told to leave that library alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmcpp.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
