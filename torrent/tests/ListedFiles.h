#pragma once
// File entries as the torrent tests expect them. The reader's entries are views into its load, and a
// table of expected entries built from temporaries would point at nothing, so the tables own their texts
// and the reader's list is copied into the same shape before it is compared.

#include "LuTorrentFile.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct TListedFile {
  std::string Path;
  std::string FileName;
  std::int64_t Size = 0;
  bool operator==(const TListedFile&) const = default;
  friend void PrintTo(const TListedFile& file, std::ostream* out) {
    *out << "{\"" << file.Path << "\", \"" << file.FileName << "\", " << file.Size << "}";
  }
};
using TListedFiles = std::vector<TListedFile>;

inline TListedFiles Listed(const TluTorrentFile& torrent) {
  TListedFiles files;
  for (const TBencodFile& file : torrent.Files())
    files.push_back(
        {.Path = std::string(file.Path), .FileName = std::string(file.FileName), .Size = file.Size});
  return files;
}
