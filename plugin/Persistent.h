#pragma once
// Base of the boundary's objects. Its virtual destructor and three copy slots come first in every
// derived class's table of virtual functions, so the operations declared after them keep the slot
// numbers that program and modules agree on.

#include <stdexcept>
#include <string>

class TFiler;

/// Copying one object onto another of a class that does not support it.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TPersistent {
public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent();

  /// Slot 0: copies this object onto `dest`. Throws EConvertError unless a subclass supports it.
  virtual void AssignTo(TPersistent& dest) const;
  /// Slot 1: stream hook; nothing to define here.
  virtual void DefineProperties(TFiler* filer);
  /// Slot 2: copies `source` onto this object through source->AssignTo. Throws EConvertError
  /// "Cannot assign a <source class> to a <this class>" (source "nil" when null) when unsupported.
  virtual void Assign(const TPersistent* source);

  /// The dynamic class's name without namespace decoration, e.g. "TluPluginSystem".
  [[nodiscard]] std::string ClassName() const;

protected:
  [[noreturn]] void AssignError(const TPersistent* source) const;
};
