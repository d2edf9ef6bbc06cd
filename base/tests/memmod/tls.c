// Thread-local storage puts a PT_TLS segment in the image.
static __thread int tCounter;

int memmod_tls_bump(void) {
  return ++tCounter;
}
