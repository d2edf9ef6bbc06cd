#pragma once
// What the list reads out of a hit's texts beyond showing them: the size in bytes, the date and the
// popularity as sort keys, and the info hash of the magnet link. Sites write these fields as free text,
// so every reader returns nothing for a text it does not understand rather than guessing.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

/// Bytes of a size text: a number (thousands separated by commas, a decimal point allowed) and an
/// optional unit, with or without a blank between: "3.4 GB", "650MB", "1,024 KB", "1.50KB", "100G",
/// "512 B", "2 GiB". Units count in 1024s (B, K/KB/KiB, M/MB/MiB, G/GB/GiB, T/TB/TiB, P/PB/PiB, any
/// letter case); no unit means bytes. Nothing for anything else, negative values and sizes past 2^62.
[[nodiscard]] std::optional<std::int64_t> ParseSizeBytes(std::string_view text);

/// A date text as a number that sorts like the date: "2024-01-02", "2024/1/2", "2024.01.02",
/// "2024年1月2日", each optionally followed by a time "12:34" or "12:34:56" (after a blank or a "T").
/// Nothing for anything else or a date that does not exist on a calendar.
[[nodiscard]] std::optional<std::int64_t> ParseDateKey(std::string_view text);

/// A popularity text as a number: digits with optional thousands commas and decimals, optionally
/// followed by "万" (ten thousand) or "k"/"K" (thousand). Nothing for anything else.
[[nodiscard]] std::optional<double> ParseNumberKey(std::string_view text);

/// The 20 bytes of a magnet link's info hash, written in the link as 40 hexadecimal digits or 32 base32
/// characters in either letter case. Nothing when the link carries no such hash.
[[nodiscard]] std::optional<std::array<std::uint8_t, 20>> MagnetInfoHash(std::string_view magnet);
