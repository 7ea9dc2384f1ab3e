// libmcpp keeps a few small allocations of every run for the life of the process; they are not
// ours to free, so the leak checker is told to leave that library alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmcpp.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
// libmcpp compares a macro name with memcmp over the length of the name sought, past a shorter
// name's buffer; the first differing byte decides, so only the deciding bytes are checked.
extern "C" const char* __asan_default_options() { return "strict_memcmp=0"; }
