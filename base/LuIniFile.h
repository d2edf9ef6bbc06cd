#pragma once
// The settings file (Config.ini): an INI file with the behaviour of the classic profile functions.
//
// - Every read and every write goes to the file at once; nothing is cached between calls.
// - Section and key names compare ignoring letter case (Latin, Greek, Cyrillic, full-width Latin).
// - A missing file reads as all defaults and is created by the first write.
// - Lookups use the first section and the first key of a name; key names come back in file order.
// - The file is UTF-8 (a byte-order mark is accepted and kept); lines end as the file's first line does ("\n"
// in
//   a new file); comments (";" or "#" first), blank lines and lines that are neither section nor key are
//   kept as they are when the file is rewritten.
//
// Any text round-trips exactly, whatever it holds, and can never become another key or section (a
// user's search phrase is a key). A name or value that the plain form cannot carry is written quoted
// with backslash escapes:
//
//     plain:   Options=1              the text between "=" and the line end, blanks around it dropped
//     quoted:  "a=b"="  x\n"          \\  \"  \n  \r  \t   inside the quotes
//     section: ["x]\ny"]              likewise inside the brackets
//
// The quoted form is used when a text is empty (keys only), starts or ends with a blank or tab, holds a
// line break, or starts with a double quote; for keys also when it holds "=" or starts with "[", ";" or
// "#". A plain text is read without escapes, so a hand-written `Folder=C:\new` stays as it is.

#include "LuBasisUnits.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// Raised when the settings file cannot be written (and a write would otherwise lose its content).
class EluIniFile : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// One line of an INI text.
struct TIniLine {
  enum class TKind { Other, Section, Entry };
  TKind Kind = TKind::Other;
  std::string Raw;      ///< the line's bytes without its line break
  std::u16string Name;  ///< section name or key (Section, Entry)
  std::u16string Value; ///< Entry only
};

/// The lines of an INI text in file order. The keys of a section are the Entry lines after its Section
/// line up to the next Section line; entries before the first section belong to none and are ignored.
struct TIniDocument {
  std::vector<TIniLine> Lines;
  std::string LineBreak = "\n";
  bool ByteOrderMark = false; ///< the text started with one; written back so
};

class TluIniFile {
public:
  /// Files larger than this are outside input gone wrong: reads see defaults, writes refuse.
  static constexpr std::size_t kMaxFileBytes = 4u << 20;

  /// Binds to `fileName`; the file is not touched until the first read or write.
  explicit TluIniFile(std::filesystem::path fileName);

  [[nodiscard]] const std::filesystem::path& FileName() const { return FFileName; }

  /// For a file that holds a secret (an indexer's API key): every write leaves it readable and writable
  /// by its owner only (mode 0600), whatever mode it had; the new content is never readable by others,
  /// not even for a moment. Off by default: a write keeps the file's mode (0644 for a new file).
  void SetPrivate(bool value) { FPrivate = value; }
  [[nodiscard]] bool Private() const { return FPrivate; }

  /// The value of `ident` in `section`, or `defaultValue` when either is missing or the file cannot be read
  /// (a FIFO or folder in its place reads as missing at once).
  [[nodiscard]] std::u16string ReadString(std::u16string_view section, std::u16string_view ident,
                                          std::u16string_view defaultValue) const;
  /// The value read as a decimal integer (optional sign; "0x" or "$" for hexadecimal), or `defaultValue`
  /// when it is missing, not a number or outside the int range.
  [[nodiscard]] int ReadInteger(std::u16string_view section, std::u16string_view ident,
                                int defaultValue) const;
  /// ReadInteger(section, ident, defaultValue ? 1 : 0) != 0.
  [[nodiscard]] bool ReadBool(std::u16string_view section, std::u16string_view ident,
                              bool defaultValue) const;

  /// Sets `ident` in `section` to `value`: the first key of that name is replaced in place; a new key goes
  /// after the section's last key, a new section at the end of the file. Throws EluIniFile when the file
  /// cannot be read (other than missing), is over kMaxFileBytes, is not a regular file (a FIFO or folder
  /// is refused, never waited on), is read-only (no write bit, or not writable for this process), or
  /// cannot be written; the file is then unchanged.
  void WriteString(std::u16string_view section, std::u16string_view ident, std::u16string_view value);
  /// WriteString with the decimal form of `value`.
  void WriteInteger(std::u16string_view section, std::u16string_view ident, int value);
  /// WriteString with "1" or "0".
  void WriteBool(std::u16string_view section, std::u16string_view ident, bool value);

  /// Key names of `section`, in file order, each name once (its first spelling). Empty when missing.
  [[nodiscard]] TStringArray ReadSection(std::u16string_view section) const;
  /// Section names in file order, each once.
  [[nodiscard]] TStringArray ReadSections() const;
  [[nodiscard]] bool SectionExists(std::u16string_view section) const;
  [[nodiscard]] bool ValueExists(std::u16string_view section, std::u16string_view ident) const;

  /// Removes every section called `section` with its keys. Throws like WriteString; a missing file or
  /// section is left as it is.
  void EraseSection(std::u16string_view section);
  /// Removes every key called `ident` from the sections called `section`. Throws like WriteString.
  void DeleteKey(std::u16string_view section, std::u16string_view ident);

  /// Parses an INI text. Never fails on content: what is neither section nor key is kept as an Other
  /// line. Throws EluIniFile when `text` is longer than kMaxFileBytes.
  [[nodiscard]] static TIniDocument Parse(std::string_view text);
  /// The text of `document`: its byte-order mark if it had one, then every line followed by LineBreak.
  [[nodiscard]] static std::string Format(const TIniDocument& document);
  /// The line that stores `ident` = `value` (see the quoting rules above).
  [[nodiscard]] static TIniLine MakeEntry(std::u16string_view ident, std::u16string_view value);
  /// The line that opens `section`.
  [[nodiscard]] static TIniLine MakeSection(std::u16string_view section);

  /// Applies WriteString's rule to a document in memory.
  static void SetValue(TIniDocument& document, std::u16string_view section, std::u16string_view ident,
                       std::u16string_view value);
  /// The value of the first `ident` of the first `section`, or nullptr.
  [[nodiscard]] static const std::u16string*
  FindValue(const TIniDocument& document, std::u16string_view section, std::u16string_view ident);

private:
  enum class TLoad { Lenient, ForWrite };
  [[nodiscard]] TIniDocument Load(TLoad mode) const;
  void Save(const TIniDocument& document) const;

  std::filesystem::path FFileName;
  bool FPrivate = false;
  // Serialises this object's read-modify-write cycles between the program's threads.
  mutable std::mutex FMutex;
};
