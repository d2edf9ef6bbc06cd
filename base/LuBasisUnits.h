#pragma once
// Small text, path and size helpers shared by the program and the engine modules.

#include <string>
#include <vector>

/// A growable array of texts, indexed from 0.
using TStringArray = std::vector<std::u16string>;
