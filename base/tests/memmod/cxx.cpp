// C++ inside, C outside: static objects with destructors, and exceptions thrown and caught inside.
#include <stdexcept>
#include <string>

extern "C" void memmod_host_event(const char* what) __attribute__((weak));

namespace {

void Report(const char* what) {
  if (memmod_host_event)
    memmod_host_event(what);
}

struct TGuard {
  TGuard() { Report("static object built"); }
  ~TGuard() { Report("static object destroyed"); }
} gGuard;

int Parse(const char* text) {
  if (text == nullptr || *text == '\0')
    throw std::invalid_argument("empty");
  return std::stoi(text); // throws from inside the C++ library for text that is not a number
}

} // namespace

extern "C" __attribute__((visibility("default"))) int memmod_cxx_parse(const char* text) {
  try {
    return Parse(text);
  } catch (const std::exception&) {
    return -1;
  }
}
