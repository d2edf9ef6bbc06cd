/*
 * Tests where DefaultIndexPath puts the index database. With a portable marker file in the program
 * folder it goes in data/index.db there; otherwise it goes under XDG_DATA_HOME, or under
 * HOME/.local/share when that variable is unset, in quillon/index.db. The fixture points HOME into
 * a temporary folder and clears XDG_DATA_HOME, so the results do not depend on the user running
 * the tests.
 */
#include "LuIndexPath.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// HOME and XDG_DATA_HOME pointed into a temporary folder for one test, and put back after it.
class BaseIndexPath : public ::testing::Test {
protected:
  BaseIndexPath() {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      // An unset variable is saved as nullopt, so the destructor unsets it again instead of
      // setting it to an empty string.
      FSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", (FFolder / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
  }
  ~BaseIndexPath() override {
    for (const auto& [name, value] : FSaved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  testkit::TTempFolder FFolder{"index-path"};
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

TEST_F(BaseIndexPath, PortableFolderKeepsTheIndexBesideTheProgram) {
  const fs::path program = FFolder.MakeFolder("program");
  FFolder.Write("program/portable", "");
  EXPECT_EQ(DefaultIndexPath(program), program / "data" / "index.db");
  // Working out the path only computes it; the data folder must not be created.
  EXPECT_FALSE(fs::exists(program / "data")) << "nothing is made";
}

TEST_F(BaseIndexPath, InstalledProgramUsesTheUsersDataFolder) {
  const fs::path program = FFolder.MakeFolder("program");
  EXPECT_EQ(DefaultIndexPath(program), FFolder / "home" / ".local" / "share" / "quillon" / "index.db");
  setenv("XDG_DATA_HOME", (FFolder / "data-home").c_str(), 1);
  EXPECT_EQ(DefaultIndexPath(program), FFolder / "data-home" / "quillon" / "index.db");
  // An empty program folder still resolves through the environment.
  EXPECT_EQ(DefaultIndexPath({}), FFolder / "data-home" / "quillon" / "index.db") << "no program folder";
}

} // namespace
