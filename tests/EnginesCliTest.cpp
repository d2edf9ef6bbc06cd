// quillon-cli engines run from a portable folder of its own: the program copied into a temporary folder
// with test modules and broken files in its Engines folder, started from another working folder.

#include "ProgramRunner.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using e2e::Lines;
using e2e::TRun;

// Because getline is used, a trailing separator adds no empty last field and an empty line gives
// no fields. Two separators in a row do give an empty field: "a\t\tb" splits into {"a", "", "b"}.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream stream(line);
  while (std::getline(stream, field, separator))
    fields.push_back(field);
  return fields;
}

class TPortableFolder {
public:
  /// `portable` names the program's folder inside the temporary one.
  explicit TPortableFolder(std::string portable = "portable") : FPortable(std::move(portable)) {
    fs::create_directory(FRoot / FPortable);
    fs::copy_file(fs::path(QUILLON_BIN_DIR) / "quillon-cli", Program());
    std::ofstream(FRoot / FPortable / "portable").put('\n');
  }
  [[nodiscard]] fs::path Program() const { return FRoot / FPortable / "quillon-cli"; }
  [[nodiscard]] fs::path Engines() const { return FRoot / FPortable / "Engines"; }
  void AddModule(const std::string& module, const std::string& name) const {
    // Parent folders are created first, so names such as "sub/WithIcon.so" can be placed below
    // Engines.
    fs::create_directories((Engines() / name).parent_path());
    fs::copy_file(fs::path(QUILLON_TEST_MODULES_DIR) / module, Engines() / name);
  }

  /// Runs the copied program with `args` from the temporary folder's root, not from beside it.
  TRun Run(const std::vector<std::string>& args) const {
    // Both the working folder and the output folder are the temporary root, one level above the
    // program.
    return e2e::RunProgram(Program(), args, FRoot, FRoot);
  }

private:
  testkit::TTempFolder FFolder{"quillon-engines"};
  // FRoot is initialised from FFolder, so FFolder must stay declared before it.
  const fs::path FRoot = FFolder.Path();
  std::string FPortable;
};

struct TListedEntry {
  // Sorting goes by module, plugin and function only, but equality also compares effect and
  // hasIcon.
  std::string function, plugin, effect, module;
  bool hasIcon;
  bool operator<(const TListedEntry& o) const {
    return std::tie(module, plugin, function) < std::tie(o.module, o.plugin, o.function);
  }
  bool operator==(const TListedEntry&) const = default;
};

// Lets gtest print entries readably when the listed and expected vectors differ.
void PrintTo(const TListedEntry& e, std::ostream* out) {
  *out << e.module << "/" << e.plugin << "/" << e.function << "/" << e.effect << (e.hasIcon ? "/icon" : "");
}

TEST(EnginesCli, ListsGoodEntriesAndNamesBadModules) {
  TPortableFolder folder;
  folder.AddModule("TwoFunctions.so", "TwoFunctions.so");
  folder.AddModule("TwoPlugins.so", "TwoPlugins.SO");
  folder.AddModule("Effects.so", "Effects.so");
  folder.AddModule("not-a-library.so", "broken.so");
  folder.AddModule("NoInitPlugins.so", "plain-library.so");
  folder.AddModule("WithIcon.so", "sub/WithIcon.so"); // subfolders are not searched
  const TRun run = folder.Run({"engines"});
  // The two modules that fail to load make the exit code 1, yet the good entries are still listed.
  EXPECT_EQ(run.ExitCode, 1);

  std::vector<TListedEntry> listed;
  std::set<std::string> icons;
  std::map<std::string, std::string> guidOfPlugin;
  std::map<std::string, std::string> versionOfPlugin;
  const std::vector<std::string> lines = Lines(run.Out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = Split(lines[i], '\t');
    // Fields in order: index, function, plug-in, GUID, version, effect, icon (-1 for none) and
    // module path.
    ASSERT_EQ(fields.size(), 8u) << lines[i];
    EXPECT_EQ(fields[0], std::to_string(i)) << "entries in registry order";
    // 38 characters is a 36-character GUID inside braces, matching the braced value in the JSON
    // output.
    EXPECT_EQ(fields[3].size(), 38u) << fields[3];
    // The first line of a plug-in records its GUID, and every later line of the same plug-in must
    // repeat it.
    if (!guidOfPlugin.emplace(fields[2], fields[3]).second) {
      EXPECT_EQ(guidOfPlugin[fields[2]], fields[3]) << "one GUID per plug-in";
    }
    versionOfPlugin[fields[2]] = fields[4];
    if (fields[6] != "-1")
      icons.insert(fields[6]);
    // Only the module's file name is compared, so the temporary folder's path does not matter.
    listed.push_back({fields[1], fields[2], fields[5], fs::path(fields[7]).filename(), fields[6] != "-1"});
  }
  // Registry order is already checked through the index field. The entries are sorted so that a
  // fixed expected list can be compared.
  std::sort(listed.begin(), listed.end());
  const std::vector<TListedEntry> expected = {
      {"OnLoad", "LoadEffect", "peLoad", "Effects.so", false},
      {"Listed", "NoneEffect", "peNone", "Effects.so", false},
      {"Alpha", "TwoFunctions", "peSearch", "TwoFunctions.so", false},
      {"Beta磁力", "TwoFunctions", "peSearch", "TwoFunctions.so", false},
      {"Search", "First", "peSearch", "TwoPlugins.SO", true},
      {"Search", "Second", "peSearch", "TwoPlugins.SO", true},
  };
  EXPECT_EQ(listed, expected) << run.Out;
  EXPECT_EQ(icons, (std::set<std::string>{"0", "1"})) << "the module's icon once per plug-in";
  // Five plug-ins: LoadEffect, NoneEffect, TwoFunctions, First and Second. WithIcon.so in the
  // subfolder is not among them.
  EXPECT_EQ(guidOfPlugin.size(), 5u);
  EXPECT_EQ(versionOfPlugin["TwoFunctions"], "1.5");
  EXPECT_EQ(versionOfPlugin["First"], "1");

  const std::vector<std::string> errors = Lines(run.Err);
  // Exactly one standard-error line is expected for each bad module. Each line is matched by the
  // module's full path followed by the message text.
  ASSERT_EQ(errors.size(), 2u) << run.Err;
  std::set<std::string> named;
  for (const std::string& line : errors) {
    for (const char* bad : {"broken.so", "plain-library.so"}) {
      if (line.find((folder.Engines() / bad).string() + ": The file \"") != std::string::npos) {
        named.insert(bad);
        EXPECT_NE(line.find("\" is not a plugin-file!"), std::string::npos) << line;
      }
    }
  }
  EXPECT_EQ(named, (std::set<std::string>{"broken.so", "plain-library.so"})) << run.Err;
}

TEST(EnginesCli, CutOffModuleIsNamedAndTwiceAddedPluginEndsCleanly) {
  TPortableFolder folder;
  folder.AddModule("TwoFunctions.so", "TwoFunctions.so");
  folder.AddModule("AddedTwice.so", "AddedTwice.so");
  folder.AddModule("TwoFunctions.so", "cut.so");
  // Cutting the file to 8192 bytes keeps the start of the file but loses the rest, and the loader
  // must reject it.
  fs::resize_file(folder.Engines() / "cut.so", 8192); // headers whole, segments cut off
  const TRun run = folder.Run({"engines"});
  EXPECT_EQ(run.ExitCode, 1) << "a bad module is an error, and the program ends normally: " << run.Err;
  std::vector<std::string> functions;
  for (const std::string& line : Lines(run.Out))
    functions.push_back(Split(line, '\t').at(1) + "@" +
                        fs::path(Split(line, '\t').at(7)).filename().string());
  // AddedTwice.so registers its Search function twice, and both entries are printed. The truncated
  // copy of TwoFunctions adds none.
  EXPECT_EQ(functions, (std::vector<std::string>{"Search@AddedTwice.so", "Search@AddedTwice.so",
                                                 "Alpha@TwoFunctions.so", "Beta磁力@TwoFunctions.so"}));
  const std::vector<std::string> errors = Lines(run.Err);
  ASSERT_EQ(errors.size(), 1u) << run.Err;
  EXPECT_NE(errors[0].find((folder.Engines() / "cut.so").string() + ": The file \""), std::string::npos)
      << errors[0];
  // The loader's reason follows in parentheses after the fixed message.
  EXPECT_NE(errors[0].find("is not a plugin-file! (映像结构无效"), std::string::npos) << errors[0];
}

TEST(EnginesCli, NamesThatAreNotUtf8AreFoundLoadedAndShown) {
  // Both the program's folder and a module's name hold a byte that is no UTF-8 (Latin-1 e-acute).
  TPortableFolder folder("program-\xE9");
  folder.AddModule("TwoFunctions.so", "Z\xE9.so");
  const TRun run = folder.Run({"engines"});
  // The non-UTF-8 bytes do not stop loading: the run succeeds with both functions listed.
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 2u) << run.Out;
  for (const std::string& line : lines) {
    const std::string module = Split(line, '\t').at(7);
    // The byte is shown as U+FFFD in both the module's file name and its folder's name.
    EXPECT_EQ(fs::path(module).filename().string(), "Z\uFFFD.so") << "shown with U+FFFD";
    EXPECT_NE(module.find("program-\uFFFD/Engines/"), std::string::npos) << module;
  }
}

TEST(EnginesCli, JsonLinesCarryEveryKey) {
  TPortableFolder folder;
  folder.AddModule("TwoFunctions.so", "TwoFunctions.so");
  const TRun run = folder.Run({"engines", "--json"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 2u) << run.Out;
  const std::string module = (folder.Engines() / "TwoFunctions.so").string();
  const std::vector<std::string> functions = {"Alpha", "Beta磁力"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string prefix = "{\"index\":" + std::to_string(i) + ",\"function\":\"" + functions[i] +
                               "\",\"plugin\":\"TwoFunctions\",\"guid\":\"{";
    // The GUID between the prefix and the suffix is not compared, since it is the only part not
    // known in advance.
    EXPECT_EQ(lines[i].substr(0, prefix.size()), prefix) << lines[i];
    const std::string suffix =
        "}\",\"version\":1.5,\"effect\":\"peSearch\",\"icon\":-1,\"module\":\"" + module + "\"}";
    // Guards the substr below against a line shorter than prefix and suffix together.
    ASSERT_GE(lines[i].size(), prefix.size() + suffix.size());
    EXPECT_EQ(lines[i].substr(lines[i].size() - suffix.size()), suffix) << lines[i];
  }
}

TEST(EnginesCli, WithoutEnginesFolderListsNothing) {
  TPortableFolder folder;
  const TRun run = folder.Run({"engines"});
  // A missing Engines folder is not an error: nothing is listed and the exit code is 0.
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");
  // --all is not an option of engines, so it is a usage error with exit code 2.
  EXPECT_EQ(folder.Run({"engines", "--all"}).ExitCode, 2);
}

} // namespace
