// Calls a function no library defines: shared objects may link with undefined symbols.
extern void memmod_host_event(const char* what) __attribute__((weak));
int memmod_not_defined_anywhere(void);

int memmod_call_missing(void) {
  return memmod_not_defined_anywhere();
}

__attribute__((constructor)) static void OnConstruct(void) {
  if (memmod_host_event)
    memmod_host_event("unresolved constructor");
}
