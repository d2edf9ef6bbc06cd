// main of the GUI test programs: one QApplication for every test, on the offscreen platform and the C
// locale, so sizes and dates read the same on every machine.

#include "QuillonApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // The program's own application object, so an exception escaping a handler reaches its error display.
  TQuillonApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
