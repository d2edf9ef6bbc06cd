// Feeds arbitrary bytes to the blob container reader. Any crash, sanitizer report or exception other than
// the reader's documented ones is a finding, and so is a container that does not survive a save and load.

#include "FuzzSupport.h"
#include "LuBinary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  TluBinarys list;
  bool complete = true;
  try {
    list.LoadFromStream(stream);
  } catch (const EluStreamRead&) {
    complete = false;
  } catch (const std::range_error&) {
    complete = false;
  }
  // Whatever was read must save and read back to the same tags and bytes, in order.
  std::ostringstream out(std::ios::binary);
  list.SaveToStream(out);
  const std::string saved = std::move(out).str();
  Check(static_cast<std::int64_t>(saved.size()) == list.Size());
  // A container read to its end is rebuilt byte for byte in length: the text fields have fixed sizes.
  if (complete)
    Check(saved.size() == size);

  std::istringstream again(saved, std::ios::binary);
  TluBinarys reread;
  reread.LoadFromStream(again);
  Check(reread.Count() == list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    Check(reread[i].Tag() == list[i].Tag());
    Check(reread[i].Bytes() == list[i].Bytes());
    Check(!reread[i].Changed());
  }
  return 0;
}
