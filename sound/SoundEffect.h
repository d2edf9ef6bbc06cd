#pragma once
// The program's sound effects, by their position in data/Sound.dat.

#include <cstdint>

enum class TSoundEffect : std::uint8_t {
  About = 0,   ///< the about box is shown (stopped when it is hidden)
  Done = 1,    ///< a search page, a download or a clean-up completed
  Command = 2, ///< the user gave a command
  Failed = 3,  ///< a download failed
};
