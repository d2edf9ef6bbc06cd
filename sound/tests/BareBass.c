/* A library that offers only the version query and initialisation, reporting the version it was built
   with; enough to see the wrapper's version check and its handling of missing functions. */
#include <stdint.h>

uint32_t BASS_GetVersion(void) { return BARE_BASS_VERSION; }

int BASS_Init(int device, uint32_t freq, uint32_t flags, void* win, void* clsid) {
  (void)device, (void)freq, (void)flags, (void)win, (void)clsid;
  return 1;
}
