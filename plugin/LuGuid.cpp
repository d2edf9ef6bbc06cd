#include "LuGuid.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>
#include <system_error>

TGUID NewGuid() {
  std::uint8_t bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof(bytes)) {
    const ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(n);
  }
  TGUID guid;
  std::memcpy(&guid, bytes, sizeof(guid));
  // The version sits in the high nibble of D3 and the variant in the top bits of D4[0], where the text
  // form shows them: {xxxxxxxx-xxxx-4xxx-[89AB]xxx-xxxxxxxxxxxx}.
  guid.D3 = static_cast<std::uint16_t>((guid.D3 & 0x0FFF) | 0x4000);
  guid.D4[0] = static_cast<std::uint8_t>((guid.D4[0] & 0x3F) | 0x80);
  return guid;
}

std::string GuidToString(const TGUID& guid) {
  char text[39];
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.D1, guid.D2,
                guid.D3, guid.D4[0], guid.D4[1], guid.D4[2], guid.D4[3], guid.D4[4], guid.D4[5], guid.D4[6],
                guid.D4[7]);
  return text;
}
