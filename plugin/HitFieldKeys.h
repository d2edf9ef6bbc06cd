#pragma once
// The names a hit's fields go by wherever a hit is written as named fields: a line of
// `quillon-cli search --json` and a record of the saved CSV and JSON result files, so the two read alike.

#include <array>
#include <cstddef>
#include <string_view>

/// Positions in kHitFieldKeys.
enum class THitField : std::size_t { Name, Magnet, Date, Size, Popularity, Engine, Home, Count };

/// The keys in the order the fields are written.
inline constexpr std::array<std::string_view, static_cast<std::size_t>(THitField::Count)> kHitFieldKeys = {
    "name", "magnet", "date", "size", "popularity", "engine", "home"};

[[nodiscard]] constexpr std::string_view HitFieldKey(THitField field) {
  return kHitFieldKeys[static_cast<std::size_t>(field)];
}
