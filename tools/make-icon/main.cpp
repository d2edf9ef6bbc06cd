// make-icon PICTURE OUTPUT.ico: draws one of the engine pictures as a 16 x 16, 32-bit icon file.
#include "MakeIcon.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: make-icon PICTURE OUTPUT.ico\nPictures:";
    for (std::string_view name : IconPictures())
      std::cerr << ' ' << name;
    std::cerr << '\n';
    return 2;
  }
  try {
    const std::vector<std::uint8_t> bytes = EncodeIcon(DrawIcon(argv[1]));
    // Written beside the target and renamed, so an interrupted build never leaves half an icon.
    const std::string output = argv[2];
    const std::string temp = output + ".tmp";
    {
      std::ofstream file(temp, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!file.flush())
        throw std::runtime_error("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0)
      throw std::runtime_error("cannot rename " + temp + " to " + output);
  } catch (const std::exception& error) {
    std::cerr << "make-icon: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
