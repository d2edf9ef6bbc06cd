// Linked without the C run-time start files: no DT_INIT, DT_FINI, init or fini arrays.
int memmod_bare_square(int x) { return x * x; }
