// Built with hidden visibility: its dynamic symbol table holds imports only, no export.
#include <string.h>

size_t HiddenLength(const char* text) {
  return strlen(text);
}
