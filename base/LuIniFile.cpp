/*
 * Reads and writes settings files in INI form and keeps every line as it was written. Parse splits
 * the text into TIniLine records; each keeps its raw line and, for sections and entries, the
 * decoded name and value. Format writes the raw lines back unchanged, so only the lines rebuilt by
 * MakeEntry or MakeSection look different. Every TluIniFile read or write of a setting locks
 * FMutex, loads the whole file again and finds sections and keys by case-folded names. Writes then
 * go through Save, which writes a temporary file beside the settings and renames it over them.
 */
#include "LuIniFile.h"

#include <algorithm>

#include "LuAsciiCase.h"
#include "LuFileReader.h"
#include "LuUtf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

namespace {

using TKind = TIniLine::TKind;

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Only spaces and tabs are trimmed; any other whitespace stays part of a name or value.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Lowers one UTF-16 unit in the ranges below and leaves every other unit alone, so names in other
// scripts compare exactly. For example, 0xC9 becomes 0xE9 and 0x104 becomes 0x105.
char16_t FoldCase(char16_t c) {
  if (c < 0x80)
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // Latin-1 capitals
    return static_cast<char16_t>(c + 0x20);
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) // Latin Extended-A, even = capital
    return static_cast<char16_t>(c | 1);
  // In these ranges the capitals sit at odd code points, so 0x139 becomes 0x13A, while 0x13A is
  // already small and stays.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) // odd = capital
    return (c & 1) ? static_cast<char16_t>(c + 1) : c;
  if (c == 0x178)
    return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) // Greek
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) // Cyrillic
    return static_cast<char16_t>(c + 0x20);
  // The Cyrillic capitals below 0x410 have their small letters 0x50 higher, so 0x401 folds to
  // 0x451.
  if (c >= 0x400 && c <= 0x40F)
    return static_cast<char16_t>(c + 0x50);
  if (c >= 0xFF21 && c <= 0xFF3A) // full-width Latin
    return static_cast<char16_t>(c + 0x20);
  return c;
}

// Folding never changes a length, so names of different sizes can never match. A surrogate pair is
// compared unit by unit, unfolded.
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i]))
      return false;
  }
  return true;
}

// Reads a quoted text starting at s[pos] == '"'. Returns the unescaped bytes and the position after the
// closing quote, or nullopt when the quote is never closed.
std::optional<std::pair<std::string, std::size_t>> ReadQuoted(std::string_view s, std::size_t pos) {
  std::string out;
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"')
      return std::make_pair(std::move(out), i + 1);
    // A backslash that is the last character has nothing to escape and is kept as it is; the loop
    // then ends with no closing quote.
    if (c != '\\' || i + 1 == s.size()) {
      out += c;
      continue;
    }
    // Steps past the escaped character, so an escaped quote never closes the text: "a\"b" reads as
    // a"b.
    const char next = s[++i];
    switch (next) {
    case '\\':
      out += '\\';
      break;
    case '"':
      out += '"';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    // For example, \x stays as a backslash followed by x, so hand-written backslashes come through
    // reading intact.
    default: // not one of ours: kept as written
      out += '\\';
      out += next;
    }
  }
  return std::nullopt;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += c;
    }
  }
  out += '"';
  return out;
}

enum class TRole { Section, Key, Value };

// Decides whether text written bare would read back differently. An empty key is written as "",
// while an empty value or section name stays bare.
bool NeedsQuotes(std::string_view text, TRole role) {
  if (text.empty())
    return role == TRole::Key;
  // Parse trims blanks, splits lines at CR and LF, and treats a leading quote as the start of a
  // quoted text. Any of these in a bare text would change it on reading.
  if (IsBlank(text.front()) || IsBlank(text.back()) || text.front() == '"' ||
      text.find_first_of("\r\n") != std::string_view::npos)
    return true;
  // Only a key needs these checks: its first "=" would end it, and a leading "[", ";" or "#" would
  // make the line a section or a comment. A value may hold "=", since only the first "=" splits a
  // line.
  if (role == TRole::Key)
    return text.find('=') != std::string_view::npos || text.front() == '[' || text.front() == ';' ||
           text.front() == '#';
  return false;
}

std::string Encode(std::string_view text, TRole role) {
  return NeedsQuotes(text, role) ? Quote(text) : std::string(text);
}

// A value after "=": quoted when the whole of it is one quoted text, else plain.
std::string DecodeValue(std::string_view text) {
  // The value is unquoted only when its closing quote is its last character. "\"a\" b", or a quote
  // that is never closed, is kept as written, quotes included.
  text = Trim(text);
  if (!text.empty() && text.front() == '"') {
    auto quoted = ReadQuoted(text, 0);
    if (quoted && quoted->second == text.size())
      return std::move(quoted->first);
  }
  return std::string(text);
}

TIniLine ParseLine(std::string_view raw) {
  TIniLine line;
  // Raw is kept for every line, comments and lines that parse as nothing included, so Format can
  // write the file back unchanged.
  line.Raw = std::string(raw);
  const std::string_view text = Trim(raw);
  if (text.empty() || text.front() == ';' || text.front() == '#')
    return line;

  if (text.front() == '[') {
    std::string_view inner = Trim(text.substr(1));
    // A quoted section name counts only when nothing but "]" follows its closing quote; otherwise
    // the line is read as a plain section below.
    if (!inner.empty() && inner.front() == '"') {
      auto quoted = ReadQuoted(inner, 0);
      if (quoted && Trim(inner.substr(quoted->second)) == "]") {
        line.Kind = TKind::Section;
        line.Name = lu::FromUtf8(quoted->first);
        return line;
      }
    }
    // The last "]" closes the name, so a hand-written name may hold one.
    const std::size_t close = text.rfind(']');
    // A line with no "]" is not a section; it keeps only Raw and is written back untouched.
    if (close == std::string_view::npos)
      return line;
    line.Kind = TKind::Section;
    // Blanks around the name are trimmed and anything after the last "]" is dropped, so "[x] y"
    // names the section "x".
    line.Name = lu::FromUtf8(Trim(text.substr(1, close - 1)));
    return line;
  }

  // A quoted key is used only when "=" follows its closing quote. Otherwise the line is split at
  // its first "=" like a plain one, and the quotes stay in the name.
  if (text.front() == '"') {
    auto quoted = ReadQuoted(text, 0);
    if (quoted) {
      std::string_view rest = Trim(text.substr(quoted->second));
      if (!rest.empty() && rest.front() == '=') {
        line.Kind = TKind::Entry;
        line.Name = lu::FromUtf8(quoted->first);
        line.Value = lu::FromUtf8(DecodeValue(rest.substr(1)));
        return line;
      }
    }
  }
  // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return line;
  line.Kind = TKind::Entry;
  line.Name = lu::FromUtf8(Trim(text.substr(0, equals)));
  line.Value = lu::FromUtf8(DecodeValue(text.substr(equals + 1)));
  return line;
}

// [begin, end) of the first section called `section`: the index of its Section line and of the next one.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const TIniDocument& doc,
                                                               std::u16string_view section) {
  const auto& lines = doc.Lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only the first section of a matching name is found. FindValue, SetValue and ReadSection
    // never look into a later section of the same name.
    if (lines[i].Kind == TKind::Section && SameName(lines[i].Name, section)) {
      std::size_t end = i + 1;
      // A section runs up to the next section line, so comments and blank lines just before that
      // line belong to it.
      while (end < lines.size() && lines[end].Kind != TKind::Section)
        ++end;
      return std::make_pair(i, end);
    }
  }
  return std::nullopt;
}

// Accepts blanks, an optional sign, then digits that are decimal, or hexadecimal after "$" or
// "0x". Anything else, an empty number included, gives nullopt.
std::optional<long long> ParseInteger(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
    ++i;
  std::size_t end = text.size();
  while (end > i && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
    --end;
  bool negative = false;
  if (i < end && (text[i] == u'+' || text[i] == u'-'))
    negative = text[i++] == u'-';
  int base = 10;
  if (i < end && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (end - i > 2 && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i == end)
    return std::nullopt;
  long long value = 0;
  for (; i < end; ++i) {
    const int digit = lu::AsciiHexValue(text[i]);
    // A digit that is valid only in hexadecimal is refused in base 10, so "12a" fails.
    if (digit < 0 || digit >= base)
      return std::nullopt;
    value = value * base + digit;
    // The bound is INT_MAX + 1 so that INT_MIN's magnitude parses for a negative number;
    // ReadInteger refuses the positive form later.
    if (value > static_cast<long long>(INT_MAX) + 1) // stops the growth long before it could overflow
      return std::nullopt;
  }
  return negative ? -value : value;
}

std::string ErrnoText() {
  return std::strerror(errno);
}

// Reads a whole file that must not exceed `limit` bytes. nullopt when it does not exist. A FIFO or a
// folder in its place is refused, never waited on.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, std::size_t limit) {
  try {
    return ReadFileCapped(file, limit);
  } catch (const EluFileRead& error) {
    // Only a missing file counts as no document. Every other failure, a file over the cap
    // included, becomes an EluIniFile with the reader's message.
    if (error.Reason() == EluFileRead::TReason::Open && error.Error() == ENOENT)
      return std::nullopt;
    throw EluIniFile(error.what());
  }
}

} // namespace

TIniDocument TluIniFile::Parse(std::string_view text) {
  // The cap also holds for text passed in directly, not only for files read by Load.
  if (text.size() > kMaxFileBytes)
    throw EluIniFile("settings text is larger than " + std::to_string(kMaxFileBytes) + " bytes");
  TIniDocument doc;
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(3);
    doc.ByteOrderMark = true;
  }
  // The first break found is used for every line on writing, so a file with mixed breaks is
  // written back with one kind only.
  const std::size_t firstBreak = text.find_first_of("\r\n");
  if (firstBreak != std::string_view::npos) {
    if (text[firstBreak] == '\n')
      doc.LineBreak = "\n";
    else
      doc.LineBreak = text.substr(firstBreak, 2) == "\r\n" ? "\r\n" : "\r";
  }
  std::size_t pos = 0;
  // Text that ends in a break gives no empty last line: "a\nb\n" yields two lines, which Format
  // writes back as the same text.
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
      end = text.size();
    doc.Lines.push_back(ParseLine(text.substr(pos, end - pos)));
    pos = end;
    if (pos < text.size())
      pos += text.substr(pos, 2) == "\r\n" ? 2 : 1;
  }
  return doc;
}

std::string TluIniFile::Format(const TIniDocument& document) {
  // Every line, the last included, is followed by LineBreak, so a file that had no final break
  // gains one.
  std::string out = document.ByteOrderMark ? kByteOrderMark : "";
  for (const auto& line : document.Lines) {
    out += line.Raw;
    out += document.LineBreak;
  }
  return out;
}

TIniLine TluIniFile::MakeEntry(std::u16string_view ident, std::u16string_view value) {
  TIniLine line;
  line.Kind = TKind::Entry;
  line.Name = ident;
  line.Value = value;
  // Raw is rebuilt from the new name and value, so the old line's spelling and layout are
  // replaced.
  line.Raw = Encode(lu::ToUtf8(ident), TRole::Key) + "=" + Encode(lu::ToUtf8(value), TRole::Value);
  return line;
}

TIniLine TluIniFile::MakeSection(std::u16string_view section) {
  TIniLine line;
  line.Kind = TKind::Section;
  line.Name = section;
  line.Raw = "[" + Encode(lu::ToUtf8(section), TRole::Section) + "]";
  return line;
}

void TluIniFile::SetValue(TIniDocument& document, std::u16string_view section, std::u16string_view ident,
                          std::u16string_view value) {
  auto& lines = document.Lines;
  auto range = FindSection(document, section);
  // A missing section is added at the end of the document, together with its entry.
  if (!range) {
    lines.push_back(MakeSection(section));
    lines.push_back(MakeEntry(ident, value));
    return;
  }
  auto [begin, end] = *range;
  // A new entry goes after the last entry of the section, or straight after its header when it has
  // none. Blank lines and comments that end the section thus stay before the next section.
  std::size_t insertAt = begin + 1;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (lines[i].Kind != TKind::Entry)
      continue;
    if (SameName(lines[i].Name, ident)) {
      // Only the first matching entry is replaced; a repeated key further down keeps its old
      // value.
      lines[i] = MakeEntry(ident, value);
      return;
    }
    insertAt = i + 1;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), MakeEntry(ident, value));
}

const std::u16string* TluIniFile::FindValue(const TIniDocument& document, std::u16string_view section,
                                            std::u16string_view ident) {
  auto range = FindSection(document, section);
  if (!range)
    return nullptr;
  for (std::size_t i = range->first + 1; i < range->second; ++i) {
    const auto& line = document.Lines[i];
    if (line.Kind == TKind::Entry && SameName(line.Name, ident))
      return &line.Value;
  }
  return nullptr;
}

TluIniFile::TluIniFile(std::filesystem::path fileName) : FFileName(std::move(fileName)) {}

TIniDocument TluIniFile::Load(TLoad mode) const {
  try {
    auto bytes = ReadFileBytes(FFileName, kMaxFileBytes);
    return bytes ? Parse(*bytes) : TIniDocument{};
  } catch (const EluIniFile&) {
    // A write must not go ahead on a file that could not be read, since the document saved would
    // hold only the new value. Reads simply fall back to their defaults.
    if (mode == TLoad::ForWrite)
      throw;
    return {};
  }
}

void TluIniFile::Save(const TIniDocument& document) const {
  const std::string text = Format(document);
  // Uses the same cap as Parse, so any file written here can be loaded again.
  if (text.size() > kMaxFileBytes)
    throw EluIniFile("cannot write " + FFileName.string() + ": it would be larger than " +
                     std::to_string(kMaxFileBytes) + " bytes");

  // A link keeps pointing at the settings: the file it names is replaced, not the link.
  std::error_code ec;
  std::filesystem::path target = FFileName;
  if (std::filesystem::is_symlink(target, ec)) {
    auto resolved = std::filesystem::weakly_canonical(target, ec);
    if (!ec)
      target = resolved;
  }
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  // A folder or device in the settings' place is refused rather than renamed over.
  if (exists && !S_ISREG(old.st_mode))
    throw EluIniFile("cannot write " + FFileName.string() + ": not a regular file");
  // The file is replaced through a rename, which the folder's rights allow even where the file's forbid
  // writing; a read-only file (no write bit, or none for us) must stay as it is. The bits are looked at
  // too, since the superuser's access() ignores them.
  if (exists && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(target.c_str(), W_OK) != 0))
    throw EluIniFile("cannot write " + FFileName.string() + ": the file is read-only");

  // Written beside the file and renamed over it, so a crash leaves either the old or the new file whole.
  std::string tempName = target.string() + ".tmp-XXXXXX";
  // mkstemp replaces the six X's with a unique suffix and creates the file, so two writers never
  // share a temporary file.
  const int fd = mkstemp(tempName.data());
  if (fd < 0)
    throw EluIniFile("cannot write " + FFileName.string() + ": " + ErrnoText());
  auto fail = [&](const std::string& what) {
    // errno is read first, since close and unlink may change it.
    const std::string reason = ErrnoText();
    close(fd);
    unlink(tempName.c_str());
    throw EluIniFile("cannot write " + FFileName.string() + ": " + what + ": " + reason);
  };
  // mkstemp made the copy 0600, so a private file's content is never open to others.
  const mode_t fileMode = FPrivate ? 0600 : exists ? (old.st_mode & 07777) : 0644;
  // fchmod sets the bits exactly, with no umask applied: a new file gets 0644, an existing one
  // keeps its own bits, and a private file always gets 0600.
  if (fchmod(fd, fileMode) != 0)
    fail("permissions");
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    // A write that returns zero bytes is treated as a failure, so the loop cannot spin forever.
    if (n <= 0)
      fail("write");
    written += static_cast<std::size_t>(n);
  }
  // The data reaches the disk before the rename makes it the settings file.
  if (fsync(fd) != 0)
    fail("flush");
  // The descriptor is gone after close whatever close returns, so this path avoids fail, which
  // would close it a second time.
  if (close(fd) != 0) {
    const std::string reason = ErrnoText();
    unlink(tempName.c_str());
    throw EluIniFile("cannot write " + FFileName.string() + ": close: " + reason);
  }
  if (rename(tempName.c_str(), target.c_str()) != 0) {
    const std::string reason = ErrnoText();
    unlink(tempName.c_str());
    throw EluIniFile("cannot write " + FFileName.string() + ": rename: " + reason);
  }
  // Makes the rename itself durable.
  const int dir =
      open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    // A folder that cannot be opened or synced is ignored, since the file itself is already in
    // place.
    fsync(dir);
    close(dir);
  }
}

std::u16string TluIniFile::ReadString(std::u16string_view section, std::u16string_view ident,
                                      std::u16string_view defaultValue) const {
  // Every call reads the file anew, so changes made outside this object are seen. FMutex keeps a
  // read from overlapping a write through this object.
  std::lock_guard lock(FMutex);
  const TIniDocument doc = Load(TLoad::Lenient);
  const std::u16string* value = FindValue(doc, section, ident);
  return value ? *value : std::u16string(defaultValue);
}

int TluIniFile::ReadInteger(std::u16string_view section, std::u16string_view ident, int defaultValue) const {
  std::lock_guard lock(FMutex);
  const TIniDocument doc = Load(TLoad::Lenient);
  const std::u16string* value = FindValue(doc, section, ident);
  if (!value)
    return defaultValue;
  auto number = ParseInteger(*value);
  // A value that is not a number, or is too large for int, gives the default: "abc" returns
  // defaultValue.
  if (!number || *number < INT_MIN || *number > INT_MAX)
    return defaultValue;
  return static_cast<int>(*number);
}

bool TluIniFile::ReadBool(std::u16string_view section, std::u16string_view ident, bool defaultValue) const {
  // Any non-zero integer reads as true, and a value that is not a number, such as "yes", gives the
  // default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TluIniFile::WriteString(std::u16string_view section, std::u16string_view ident,
                             std::u16string_view value) {
  std::lock_guard lock(FMutex);
  // Load, change and save all happen under the lock, so two writes through this object never lose
  // each other's change.
  TIniDocument doc = Load(TLoad::ForWrite);
  SetValue(doc, section, ident, value);
  Save(doc);
}

void TluIniFile::WriteInteger(std::u16string_view section, std::u16string_view ident, int value) {
  WriteString(section, ident, lu::FromUtf8(std::to_string(value)));
}

void TluIniFile::WriteBool(std::u16string_view section, std::u16string_view ident, bool value) {
  WriteString(section, ident, value ? u"1" : u"0");
}

namespace {

// Names compare ignoring case, so a file that repeats a name (written by hand) lists it once.
void AppendNewName(TStringArray& names, const std::u16string& name) {
  if (std::none_of(names.begin(), names.end(),
                   [&](const std::u16string& known) { return SameName(known, name); }))
    names.push_back(name);
}

} // namespace

TStringArray TluIniFile::ReadSection(std::u16string_view section) const {
  std::lock_guard lock(FMutex);
  const TIniDocument doc = Load(TLoad::Lenient);
  TStringArray names;
  auto range = FindSection(doc, section);
  if (!range)
    return names;
  // Lists only the first section of that name, whereas EraseSection and DeleteKey act on every
  // one.
  for (std::size_t i = range->first + 1; i < range->second; ++i) {
    const auto& line = doc.Lines[i];
    if (line.Kind != TKind::Entry)
      continue;
    AppendNewName(names, line.Name);
  }
  return names;
}

TStringArray TluIniFile::ReadSections() const {
  std::lock_guard lock(FMutex);
  const TIniDocument doc = Load(TLoad::Lenient);
  TStringArray names;
  // Sections repeated in a different case are listed once, in the spelling met first.
  for (const auto& line : doc.Lines) {
    if (line.Kind != TKind::Section)
      continue;
    AppendNewName(names, line.Name);
  }
  return names;
}

bool TluIniFile::SectionExists(std::u16string_view section) const {
  std::lock_guard lock(FMutex);
  return FindSection(Load(TLoad::Lenient), section).has_value();
}

bool TluIniFile::ValueExists(std::u16string_view section, std::u16string_view ident) const {
  std::lock_guard lock(FMutex);
  return FindValue(Load(TLoad::Lenient), section, ident) != nullptr;
}

void TluIniFile::EraseSection(std::u16string_view section) {
  std::lock_guard lock(FMutex);
  TIniDocument doc = Load(TLoad::ForWrite);
  bool changed = false;
  // Runs again until no section of that name is left, since FindSection finds only the first. Each
  // pass removes the header and every line up to the next section.
  while (auto range = FindSection(doc, section)) {
    doc.Lines.erase(doc.Lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                    doc.Lines.begin() + static_cast<std::ptrdiff_t>(range->second));
    changed = true;
  }
  // A file that was not changed is not rewritten.
  if (changed)
    Save(doc);
}

void TluIniFile::DeleteKey(std::u16string_view section, std::u16string_view ident) {
  std::lock_guard lock(FMutex);
  TIniDocument doc = Load(TLoad::ForWrite);
  bool changed = false;
  bool inSection = false;
  auto& lines = doc.Lines;
  for (std::size_t i = 0; i < lines.size();) {
    // Each section header decides whether the lines after it belong to the section asked for. So
    // the key is deleted from every same-named section, and lines before the first header never
    // match.
    if (lines[i].Kind == TKind::Section)
      inSection = SameName(lines[i].Name, section);
    if (inSection && lines[i].Kind == TKind::Entry && SameName(lines[i].Name, ident)) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
      // i is not advanced, since the next line has moved down into index i.
      continue;
    }
    ++i;
  }
  if (changed)
    Save(doc);
}
