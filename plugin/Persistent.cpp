#include "Persistent.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

TPersistent::~TPersistent() = default;

void TPersistent::AssignTo(TPersistent& dest) const {
  dest.AssignError(this);
}

void TPersistent::DefineProperties(TFiler*) {}

void TPersistent::Assign(const TPersistent* source) {
  if (source == nullptr)
    AssignError(nullptr);
  source->AssignTo(*this);
}

std::string TPersistent::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

void TPersistent::AssignError(const TPersistent* source) const {
  const std::string sourceName = source == nullptr ? std::string("nil") : source->ClassName();
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}
