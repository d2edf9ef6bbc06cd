#pragma once
// Fixed-capacity text field of the engine boundary and of the result rows. Its bytes are the record's
// bytes, so records holding it can be copied as raw memory and handed across the module boundary:
//
//   offset 0      1 .............. Length      .......... Capacity
//          +------+-------------------------+--------------------+
//          |Length| UTF-8 text              | zero bytes         |
//          +------+-------------------------+--------------------+
//
// A text longer than the capacity is cut, never rejected; the cut never splits a UTF-8 character.

#include "LuUtf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Capacity> class TShortString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a ShortString holds 1 to 255 bytes");

public:
  static constexpr std::size_t kCapacity = Capacity;

  TShortString() = default;
  TShortString(std::string_view text) { Assign(text); }
  TShortString(const char* text) { Assign(text == nullptr ? std::string_view() : std::string_view(text)); }
  TShortString(const std::string& text) { Assign(text); }
  /// A field of another capacity; cut when this one is smaller.
  template <std::size_t Other> explicit TShortString(const TShortString<Other>& other) {
    Assign(other.View());
  }

  /// Stores `text` cut to the capacity at a character boundary; the unused bytes become zero.
  void Assign(std::string_view text) {
    const std::size_t length = lu::Utf8FitLength(text, Capacity);
    // `text` may overlap this field (assigning from its own View()), hence memmove.
    if (length > 0)
      std::memmove(FData, text.data(), length);
    std::memset(FData + length, 0, Capacity - length);
    FLength = static_cast<std::uint8_t>(length);
  }

  /// UTF-16 text stored as UTF-8, cut like Assign.
  void AssignUtf16(std::u16string_view text) { Assign(lu::ToUtf8(text)); }
  [[nodiscard]] static TShortString FromUtf16(std::u16string_view text) {
    TShortString result;
    result.AssignUtf16(text);
    return result;
  }

  /// The length byte, bounded by the capacity: a record filled by a module may carry any length byte,
  /// and reading past the field would read the next field or beyond the record.
  [[nodiscard]] std::size_t Length() const { return FLength < Capacity ? FLength : Capacity; }
  [[nodiscard]] bool Empty() const { return Length() == 0; }
  [[nodiscard]] std::string_view View() const { return {FData, Length()}; }
  [[nodiscard]] std::string Str() const { return std::string(View()); }
  [[nodiscard]] std::u16string ToUtf16() const { return lu::FromUtf8(View()); }

  /// Byte for byte: length and every byte; letter case counts.
  template <std::size_t Other> [[nodiscard]] bool operator==(const TShortString<Other>& other) const {
    return View() == other.View();
  }
  [[nodiscard]] bool operator==(std::string_view text) const { return View() == text; }

private:
  std::uint8_t FLength = 0;
  char FData[Capacity] = {};
};

/// The full-size ShortString: a length byte and up to 255 bytes.
using ShortString = TShortString<255>;

static_assert(sizeof(ShortString) == 256 && alignof(ShortString) == 1);
