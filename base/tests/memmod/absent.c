// Linked into memmod_needs_absent under a soname that no file carries, so loading that library finds its
// dependency missing.
int memmod_absent_value(void) {
  return 7;
}
