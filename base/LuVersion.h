#pragma once
// The program's version, as the window's about box, `Quillon --version` and `quillon-cli --version` give
// it. The engine modules carry a version of their own in their module record.

/// Four dot-separated numbers: major, minor, release, build.
inline constexpr char kProgramVersion[] = "1.0.0.1";
