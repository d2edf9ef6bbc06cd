#pragma once
// A shared library the program maps on its first call rather than at exec. The audio libraries pull in
// some twenty more (sound servers, codecs, Wayland), as libcurl does (TLS, Kerberos, LDAP, SSH), and
// relocating them was a large part of every start, although nothing plays or fetches before the window
// is on screen.
//
// A forwarding definition of each function the program calls takes the place of the library on the link
// line; its first call maps the library (the one copy in the process, shared with anything that links it
// directly) and looks the function up. A library that cannot be mapped is named once on standard error,
// and every call then answers as the library does when it has no device or no memory, so the program
// goes on without sound (or reports a failed fetch) rather than ending.

#include <cstdio>
#include <mutex>

#include <dlfcn.h>

class TLazyLibrary {
public:
  explicit TLazyLibrary(const char* soname) : FName(soname) {}

  /// The address of `function`, nullptr when the library or the function is not there.
  void* Symbol(const char* function) {
    std::call_once(FOnce, [this] {
      FHandle = ::dlopen(FName, RTLD_NOW | RTLD_GLOBAL);
      if (FHandle == nullptr)
        std::fprintf(stderr, "Quillon: %s\n", ::dlerror());
    });
    if (FHandle == nullptr)
      return nullptr;
    void* address = ::dlsym(FHandle, function);
    if (address == nullptr)
      std::fprintf(stderr, "Quillon: %s has no %s\n", FName, function);
    return address;
  }

private:
  const char* FName;
  std::once_flag FOnce;
  void* FHandle = nullptr;
};

/// The body of a forwarding definition: calls `function` of `library` with the arguments, or returns
/// `failure` when it cannot be reached.
#define QUILLON_LAZY_CALL(library, function, failure, ...)                                                   \
  static const auto real = reinterpret_cast<decltype(&function)>(library.Symbol(#function));                 \
  if (real == nullptr)                                                                                       \
    return failure;                                                                                          \
  return real(__VA_ARGS__)
