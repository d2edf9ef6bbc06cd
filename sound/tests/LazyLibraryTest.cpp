/*
 * Checks QUILLON_LAZY_CALL forwarders built as the program's are, one over libc and one over a
 * library name that does not exist, with 99 as a failure answer strlen never gives for these
 * texts.
 */
#include "LuLazyLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TLazyLibrary& MissingLibrary() {
  static TLazyLibrary library("libquillon-no-such-library.so.0");
  return library;
}

TLazyLibrary& CLibrary() {
  static TLazyLibrary library("libc.so.6");
  return library;
}

// Forwarders made as the program's are: one function through a library that is there and one that is not.
std::size_t PresentLength(const char* text) {
  QUILLON_LAZY_CALL(CLibrary(), strlen, 99, text);
}

std::size_t MissingLength(const char* text) {
  QUILLON_LAZY_CALL(MissingLibrary(), strlen, 99, text);
}

} // namespace

TEST(LazyLibrary, ForwardsToTheMappedLibrary) {
  EXPECT_EQ(PresentLength(""), 0u);
  EXPECT_EQ(PresentLength("magnet"), 6u);
}

TEST(LazyLibrary, AMissingLibraryOrFunctionAnswersWithTheFailureValue) {
  // Stderr is captured to check what gets reported: the unloadable library once though called
  // twice, and the absent symbol by name.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MissingLength("magnet"), 99u);
  EXPECT_EQ(MissingLength(""), 99u) << "every later call too";
  EXPECT_EQ(CLibrary().Symbol("quillon_no_such_function"), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string missing = "libquillon-no-such-library.so.0";
  EXPECT_NE(said.find(missing), std::string::npos) << said;
  // find and rfind agree only when the name appears exactly once.
  EXPECT_EQ(said.find(missing), said.rfind(missing)) << "the missing library is named once: " << said;
  EXPECT_NE(said.find("quillon_no_such_function"), std::string::npos) << said;
}
