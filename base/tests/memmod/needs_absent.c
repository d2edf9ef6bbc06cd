/* Exports one function that returns memmod_absent_value's result, a function defined in the absent
   library this one depends on. */
int memmod_absent_value(void);

int memmod_needs_absent(void) {
  return memmod_absent_value();
}
