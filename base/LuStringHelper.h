#pragma once
// A text object with chainable edits, handed around by shared reference.
//
// Positions and lengths count UTF-16 code units, positions from 1 (0 means "not found"). "ANSI" texts are
// UTF-8 bytes. Every operation that takes `Updtate` returns its result and, when `Updtate` is true, also
// makes that result the held text; with `Updtate` false the held text stays as it was. An object belongs
// to the code that made it and is not shared between threads.

#include "LuBasisUnits.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

/// The operations of the text object, in the order callers rely on.
class IluStringHelper {
public:
  virtual ~IluStringHelper() = default;

  /// Length of the held text.
  [[nodiscard]] virtual int32_t Count() const = 0;
  /// The held text.
  [[nodiscard]] virtual std::u16string ToString() const = 0;
  /// The held text as UTF-8 bytes.
  [[nodiscard]] virtual std::string ToAnsiString() const = 0;

  /// The last `Length` characters: the whole text when it is shorter, empty when `Length` is 0 or less.
  virtual std::u16string RightStr(int32_t Length, bool Updtate = false) = 0;
  /// The first `Length` characters, with the same bounds as RightStr.
  virtual std::u16string LeftStr(int32_t Length, bool Updtate = false) = 0;
  /// The characters of the last `Length` UTF-8 bytes of the text. A character cut by the byte bound is
  /// left out whole, never returned broken.
  virtual std::u16string RightBStr(int32_t Length, bool Updtate = false) = 0;
  /// The characters of the first `Length` UTF-8 bytes of the text, with the same rule as RightBStr.
  virtual std::u16string LeftBStr(int32_t Length, bool Updtate = false) = 0;
  /// The text with A-Z turned into a-z; no other character changes.
  virtual std::u16string LowerCaseStr(bool Updtate = false) = 0;
  /// The text with a-z turned into A-Z; no other character changes.
  virtual std::u16string UpperCaseStr(bool Updtate = false) = 0;
  /// Position of the first `SubStr` (case-sensitive); 0 when absent or when `SubStr` is empty.
  [[nodiscard]] virtual int32_t Pos(std::u16string_view SubStr) const = 0;
  /// Position of the first `SubStr` at or after `Offset`; 0 when absent, when `SubStr` is empty or when
  /// `Offset` lies outside 1..Count.
  [[nodiscard]] virtual int32_t PosEx(std::u16string_view SubStr, int32_t Offset) const = 0;
  /// The text with every `OldPattern` (case-sensitive, left to right, not overlapping) replaced by
  /// `NewPattern`; an empty `OldPattern` changes nothing.
  virtual std::u16string Replace(std::u16string_view OldPattern, std::u16string_view NewPattern,
                                 bool Updtate = false) = 0;
  /// The text with `Count` characters removed from position `index`; the removal stops at the end of the
  /// text; an `index` outside 1..Count or a `Count` of 0 or less removes nothing.
  virtual std::u16string Delete(int32_t index, int32_t Count, bool Updtate = false) = 0;
  /// Empties the held text.
  virtual IluStringHelper& Clear() = 0;
  /// GetSplitStr of the text.
  virtual std::u16string Split(std::u16string_view Deliminator, int32_t Index, bool Updtate = false) = 0;
  /// SplitStr of the text.
  [[nodiscard]] virtual TStringArray SplitToStringArray(std::u16string_view Deliminator) const = 0;
  /// URLDecode of the text; throws what URLDecode throws for a text that is not percent-escapes.
  [[nodiscard]] virtual std::u16string ToUTF8Decode() const = 0;
  /// URLEncode of the text.
  [[nodiscard]] virtual std::u16string ToUTF8Encode() const = 0;
  /// GetBetweenStr of the text.
  virtual std::u16string ProvisionStr(std::u16string_view BeginStr, std::u16string_view EndStr,
                                      bool Updtate = false) = 0;

  // Each Add appends the text form of `Value`: a text unchanged; integers in plain decimal; floating values
  // in the general format with 15 significant digits and the C locale's decimal separator (a float shows
  // the digits of its exact double value); arrays element after element with nothing between them.
  virtual IluStringHelper& Add(std::u16string_view Value) = 0;
  virtual IluStringHelper& Add(int32_t Value) = 0;
  virtual IluStringHelper& Add(int64_t Value) = 0;
  virtual IluStringHelper& Add(uint16_t Value) = 0;
  virtual IluStringHelper& Add(uint32_t Value) = 0;
  virtual IluStringHelper& Add(float Value) = 0;
  virtual IluStringHelper& Add(double Value) = 0;
  virtual IluStringHelper& Add(std::span<const std::u16string> Value) = 0;
  virtual IluStringHelper& Add(std::span<const int32_t> Value) = 0;
  virtual IluStringHelper& Add(std::span<const int64_t> Value) = 0;
  virtual IluStringHelper& Add(std::span<const uint16_t> Value) = 0;
  virtual IluStringHelper& Add(std::span<const uint32_t> Value) = 0;
  virtual IluStringHelper& Add(std::span<const float> Value) = 0;
  virtual IluStringHelper& Add(std::span<const double> Value) = 0;
};

/// The text object behind IluStringHelper; it holds one text, `FValue`.
class TluStringHelper final : public IluStringHelper {
public:
  explicit TluStringHelper(std::u16string Value);

  [[nodiscard]] int32_t Count() const override;
  [[nodiscard]] std::u16string ToString() const override;
  [[nodiscard]] std::string ToAnsiString() const override;
  std::u16string RightStr(int32_t Length, bool Updtate = false) override;
  std::u16string LeftStr(int32_t Length, bool Updtate = false) override;
  std::u16string RightBStr(int32_t Length, bool Updtate = false) override;
  std::u16string LeftBStr(int32_t Length, bool Updtate = false) override;
  std::u16string LowerCaseStr(bool Updtate = false) override;
  std::u16string UpperCaseStr(bool Updtate = false) override;
  [[nodiscard]] int32_t Pos(std::u16string_view SubStr) const override;
  [[nodiscard]] int32_t PosEx(std::u16string_view SubStr, int32_t Offset) const override;
  std::u16string Replace(std::u16string_view OldPattern, std::u16string_view NewPattern,
                         bool Updtate = false) override;
  std::u16string Delete(int32_t index, int32_t Count, bool Updtate = false) override;
  IluStringHelper& Clear() override;
  std::u16string Split(std::u16string_view Deliminator, int32_t Index, bool Updtate = false) override;
  [[nodiscard]] TStringArray SplitToStringArray(std::u16string_view Deliminator) const override;
  [[nodiscard]] std::u16string ToUTF8Decode() const override;
  [[nodiscard]] std::u16string ToUTF8Encode() const override;
  std::u16string ProvisionStr(std::u16string_view BeginStr, std::u16string_view EndStr,
                              bool Updtate = false) override;
  IluStringHelper& Add(std::u16string_view Value) override;
  IluStringHelper& Add(int32_t Value) override;
  IluStringHelper& Add(int64_t Value) override;
  IluStringHelper& Add(uint16_t Value) override;
  IluStringHelper& Add(uint32_t Value) override;
  IluStringHelper& Add(float Value) override;
  IluStringHelper& Add(double Value) override;
  IluStringHelper& Add(std::span<const std::u16string> Value) override;
  IluStringHelper& Add(std::span<const int32_t> Value) override;
  IluStringHelper& Add(std::span<const int64_t> Value) override;
  IluStringHelper& Add(std::span<const uint16_t> Value) override;
  IluStringHelper& Add(std::span<const uint32_t> Value) override;
  IluStringHelper& Add(std::span<const float> Value) override;
  IluStringHelper& Add(std::span<const double> Value) override;

private:
  std::u16string Keep(std::u16string result, bool Updtate);

  std::u16string FValue;
};

/// A new text object holding `Text`; it lives as long as the last reference to it.
[[nodiscard]] std::shared_ptr<IluStringHelper> MakeStringHelper(std::u16string Text);
