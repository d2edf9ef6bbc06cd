#pragma once
// The incremental hash frame: Init, any number of Update calls, Final. A hash object never keeps hashed
// state beyond Final, Burn or its own destruction.

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

/// Raised by Update and Final on an object that has not been initialised.
class EluHash : public std::runtime_error {
public:
  EluHash() : std::runtime_error("Hash not initialized") {}
};

/// Abstract incremental hash. Derived classes burn their own state in their destructors as well; the base
/// cannot, because by then the derived part is gone.
class TluHash {
public:
  TluHash() = default;
  TluHash(const TluHash&) = delete;
  TluHash& operator=(const TluHash&) = delete;
  virtual ~TluHash() = default;

  [[nodiscard]] virtual int GetId() const = 0;
  [[nodiscard]] virtual std::string GetAlgorithm() const = 0;
  /// Digest size in bits.
  [[nodiscard]] virtual int GetHashSize() const = 0;
  /// Hashes known messages with an instance of its own; true when every digest matches.
  [[nodiscard]] virtual bool SelfTest() = 0;
  /// Discards whatever was hashed and starts a new message.
  virtual void Init() = 0;
  /// Finishes the message into `digest` (GetHashSize() / 8 bytes) and burns the state.
  /// Throws EluHash when not initialised.
  virtual void Final(void* digest) = 0;
  /// Wipes the state; allowed at any time.
  virtual void Burn() = 0;
  /// Adds `size` bytes. Throws EluHash when not initialised, also for `size` 0.
  virtual void Update(const void* buffer, std::uint32_t size) = 0;

  /// Hashes up to `size` bytes read from the stream's current position, at most 8192 at a time. A short
  /// read is not an error: only the bytes the stream gave are hashed. A failing stream is: its own
  /// exception propagates when its exception mask asks for it, std::ios_base::failure otherwise; the bytes
  /// it gave before stay hashed.
  void UpdateStream(std::istream& stream, std::uint64_t size);
  /// Hashes the text as UTF-8, one byte per character in the ASCII range. An empty text adds nothing.
  void UpdateStr(std::u16string_view text);

  [[nodiscard]] int Id() const { return GetId(); }
  [[nodiscard]] std::string Algorithm() const { return GetAlgorithm(); }
  [[nodiscard]] int HashSize() const { return GetHashSize(); }
  // The properties are read-only; their write side accepts a value and keeps the constant.
  void SetId(int) {}
  void SetAlgorithm(std::string_view) {}
  void SetHashSize(int) {}

protected:
  bool fInitialized = false;
};
