#pragma once
// Errors of the plug-in framework. Each carries its message; callers on the program side catch them as
// std::exception, which also covers errors thrown inside a module.

#include <stdexcept>
#include <string>
#include <utility>

/// A function name that a plug-in did not register.
class EFunctionDoesntExist : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// A registered function without a function pointer, or a file that is not an engine module. `Detail`
/// holds the system loader's own explanation when there is one (not part of the message).
class ENonFunctionPointerSet : public std::runtime_error {
public:
  explicit ENonFunctionPointerSet(const std::string& message, std::string detail = {})
      : std::runtime_error(message), FDetail(std::move(detail)) {}
  [[nodiscard]] const std::string& Detail() const { return FDetail; }

private:
  std::string FDetail;
};

/// An index outside a list.
class ERangeError : public std::out_of_range {
public:
  ERangeError() : std::out_of_range("Range check error") {}
};

/// A module resource that is not there.
class EResNotFound : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// No plug-in of a plug-in system matches the GUID or name asked for.
class EPluginNotFound : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
