/*
 * Gives the default behaviour of the boundary base class. Copying in either direction fails with
 * an EConvertError that names both classes. ClassName turns the object's type information into a
 * short name.
 */
#include "Persistent.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string_view>
#include <typeinfo>

TPersistent::~TPersistent() = default;

void TPersistent::AssignTo(TPersistent& dest) const {
  dest.AssignError(this);
}

void TPersistent::DefineProperties(TFiler*) {}

void TPersistent::Assign(const TPersistent* source) {
  // AssignError never returns, so a null source is never dereferenced. The default AssignTo calls
  // dest.AssignError(this), so the message names the source class first.
  if (source == nullptr)
    AssignError(nullptr);
  source->AssignTo(*this);
}

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// `name` with every qualifier dropped: "(anonymous namespace)::TFoo", "ns::TFoo" and "TOuter<int>::TFoo"
// all give "TFoo"; template arguments lose theirs as well ("TBox<ns::TItem>" gives "TBox<TItem>").
std::string WithoutQualifiers(std::string_view name) {
  static constexpr std::string_view kAnonymous = "(anonymous namespace)";
  std::string out;
  // For "TOuter<int>::TFoo", at "::" the trailing "<int>" is popped back to its matching "<", then
  // "TOuter" is popped, which leaves "TFoo".
  for (std::size_t i = 0; i < name.size();) {
    if (name.substr(i, 2) != "::") {
      out += name[i++];
      continue;
    }
    i += 2;
    // Drop the qualifier just written: a name with its template arguments, or the anonymous namespace.
    if (out.ends_with(kAnonymous)) {
      out.resize(out.size() - kAnonymous.size());
      continue;
    }
    if (!out.empty() && out.back() == '>') {
      int depth = 0;
      while (!out.empty()) {
        const char c = out.back();
        out.pop_back();
        depth += c == '>' ? 1 : c == '<' ? -1 : 0;
        if (depth == 0)
          break;
      }
    }
    while (!out.empty() && IsNameChar(out.back()))
      out.pop_back();
  }
  return out;
}

} // namespace

std::string TPersistent::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  // When demangling fails, the mangled name is returned unchanged. The unique_ptr frees the buffer
  // that __cxa_demangle allocated.
  return status == 0 && demangled ? WithoutQualifiers(demangled.get()) : std::string(mangled);
}

void TPersistent::AssignError(const TPersistent* source) const {
  const std::string sourceName = source == nullptr ? std::string("nil") : source->ClassName();
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}
