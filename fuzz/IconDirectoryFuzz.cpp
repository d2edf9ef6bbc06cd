// Feeds arbitrary bytes to the icon check that guards a module's "EngineIcon". Any crash, sanitizer
// report or escaped exception other than EInvalidIcon is a finding; an accepted file must describe
// images that lie inside the data.

#include "IconDirectory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const TIconImage& image : ReadIconDirectory({data, size})) {
      if (image.Offset > size || image.Size > size - image.Offset)
        std::abort();
    }
  } catch (const EInvalidIcon&) {
  }
  return 0;
}
