/*
 * Drives the plug-in system through real test modules and through plug-in objects made here. It
 * covers loading and rejecting modules, calling named functions with the search callbacks,
 * deleting and looking up plug-ins by object, name and GUID, destroying each object once, and
 * reading resources from a module. Objects made here count their destructions in gLocalDestroyed.
 * Module objects are counted by a counter the module exports, read through a second system that
 * keeps the module loaded. Plug-in objects handed to AddPlugin are destroyed by the system, both
 * on deletion and when the system itself goes.
 */
#include "IconDirectory.h"
#include "LuPlugin.h"
#include "LuPluginSystem.h"
#include "LuPluginTools.h"
#include "PluginErrors.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace plugintest;

// Tests share this counter, so each test that reads it resets it first.
int gLocalDestroyed = 0;

// A plug-in made in the test itself, so deletion can be watched object by object.
class TLocalPlugin : public TluPlugin {
public:
  // Each object gets a fresh GUID, so tests that need two objects with one GUID set it afterwards.
  explicit TLocalPlugin(const char* name) {
    SetName(name);
    SetGUID(NewGuid());
  }
  ~TLocalPlugin() override { ++gLocalDestroyed; }
};

TluPlugin* NewLocal(const char* name) {
  // The caller gets the raw pointer and passes it to AddPlugin, after which the system deletes it.
  return std::make_unique<TLocalPlugin>(name).release();
}

std::vector<std::string> Names(const TluPluginSystem& pluginSystem) {
  std::vector<std::string> names;
  // PluginList keeps the system's entry order, which the deletion tests use to see where entries
  // moved.
  for (TluPlugin* plugin : pluginSystem.PluginList())
    names.push_back(plugin->Name().Str());
  return names;
}

TEST(Plugin, LoadPluginDllReturnsPluginsAdded) {
  struct Case {
    const char* module;
    int added;
    std::vector<std::string> names;
  };
  // added is what one LoadPluginDll call returns. Empty.so loads but adds nothing, yet still
  // leaves a handle and a file name.
  const Case cases[] = {
      {.module = "TwoFunctions.so", .added = 1, .names = {"TwoFunctions"}},
      {.module = "TwoPlugins.so", .added = 2, .names = {"First", "Second"}},
      {.module = "Effects.so", .added = 2, .names = {"NoneEffect", "LoadEffect"}},
      {.module = "Empty.so", .added = 0, .names = {}},
  };
  for (const Case& c : cases) {
    TluPluginSystem pluginSystem;
    const std::u16string path = ModulePath16(c.module);
    EXPECT_EQ(pluginSystem.LoadPluginDll(path.c_str()), c.added) << c.module;
    EXPECT_EQ(Names(pluginSystem), c.names) << c.module;
    EXPECT_NE(pluginSystem.Handle(), nullptr) << c.module;
    EXPECT_EQ(pluginSystem.FileName(), path);
  }
}

TEST(Plugin, SecondLoadAddsToTheSameSystem) {
  TluPluginSystem pluginSystem;
  ASSERT_EQ(pluginSystem.LoadPluginDll(ModulePath16("TwoFunctions.so").c_str()), 1);
  void* first = pluginSystem.Handle();
  // The return counts this load's plug-ins only, while the list also keeps the first module's.
  EXPECT_EQ(pluginSystem.LoadPluginDll(ModulePath16("TwoPlugins.so").c_str()), 2) << "counts only this load";
  EXPECT_NE(pluginSystem.Handle(), first) << "Handle names the newer module";
  EXPECT_EQ(Names(pluginSystem), (std::vector<std::string>{"TwoFunctions", "First", "Second"}));
}

TEST(Plugin, FilesThatAreNoEngineModuleAreRejected) {
  struct Case {
    const char* file;
    bool staysLoaded;
  };
  // A file that is no library, or is absent, never stays mapped. NoInitPlugins.so is a library
  // without the expected entry, so it stays mapped yet adds nothing.
  const Case cases[] = {
      {.file = "not-a-library.so", .staysLoaded = false},
      {.file = "missing.so", .staysLoaded = false},
      {.file = "NoInitPlugins.so", .staysLoaded = true},
  };
  for (const Case& c : cases) {
    TluPluginSystem pluginSystem;
    const std::string path = ModulePath(c.file);
    try {
      pluginSystem.LoadPluginDll(lu::FromUtf8(path).c_str());
      ADD_FAILURE() << c.file << " loaded";
    } catch (const ENonFunctionPointerSet& error) {
      EXPECT_EQ(error.what(), "The file \"" + path + "\" is not a plugin-file!") << c.file;
      EXPECT_FALSE(error.Detail().empty()) << c.file;
    }
    EXPECT_EQ(pluginSystem.Handle() != nullptr, c.staysLoaded) << c.file;
    EXPECT_EQ(pluginSystem.GetPluginCount(), 0) << c.file;
  }
  TluPluginSystem pluginSystem;
  // An empty or null path must not fall back to dlopen's handle for the running program itself.
  EXPECT_THROW(pluginSystem.LoadPluginDll(u""), ENonFunctionPointerSet) << "never the program's own handle";
  EXPECT_THROW(pluginSystem.LoadPluginDll(nullptr), ENonFunctionPointerSet);
}

TEST(Plugin, ErrorOfInitPluginsPassesOnAsStdException) {
  TluPluginSystem pluginSystem;
  try {
    // Throwing.so adds one plug-in and then throws from its InitPlugins. The exception's text must
    // arrive unchanged.
    pluginSystem.LoadPluginDll(ModulePath16("Throwing.so").c_str());
    FAIL() << "the module's error must reach the caller";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "InitPlugins failed on purpose");
  }
  EXPECT_EQ(Names(pluginSystem), (std::vector<std::string>{"BeforeThrow"}))
      << "what was added before the error stays owned by the system";
}

TEST(Plugin, ToolsKeepEmptySystemOfARejectedModule) {
  TluPluginTools tools;
  // The application handle and the component given to the tools are passed on to each system that
  // Add creates.
  tools.SetAppHandle(77);
  int component = 0;
  TluPluginSystem& good = tools.Add(ModulePath16("TwoFunctions.so"), &component);
  EXPECT_EQ(good.AppHandle(), 77u);
  EXPECT_EQ(good.PComponent(), &component);
  // Add throws for a rejected module but still leaves its empty system in the list, hence three
  // systems below.
  for (const char* bad : {"not-a-library.so", "NoInitPlugins.so"}) {
    EXPECT_THROW(tools.Add(ModulePath16(bad)), ENonFunctionPointerSet) << bad;
  }
  ASSERT_EQ(tools.Count(), 3);
  EXPECT_EQ(tools.GetPluinSystme(1).GetPluginCount(), 0);
  EXPECT_EQ(tools.GetPluinSystme(2).GetPluginCount(), 0);
  EXPECT_EQ(tools.GetPluginIndex(&good), 0);
  const TluPluginSystem stranger;
  // A system the tools never made answers -1 rather than throwing.
  EXPECT_EQ(tools.GetPluginIndex(&stranger), -1);
  EXPECT_THROW((void)tools.GetPluinSystme(3), ERangeError);
  // After Delete(0) only indexes 0 and 1 remain, so 2 is out of range.
  tools.Delete(0);
  EXPECT_EQ(tools.Count(), 2);
  EXPECT_THROW(tools.Delete(2), ERangeError);
}

TEST(Plugin, CallFunctionRunsTheModuleFunction) {
  TluPluginSystem pluginSystem;
  pluginSystem.LoadPluginDll(ModulePath16("TwoFunctions.so").c_str());
  TCallbackRecorder recorder;
  // These set the parameter's Name, Index and Node. The module reports hits and completion to the
  // recorder through the bound callbacks.
  TPluginParameter parameter = recorder.Parameter("ubuntu", "3", 42);
  EXPECT_EQ(Status(pluginSystem.CallFunction(0, "Beta磁力", &parameter)), 1u);
  ASSERT_EQ(recorder.Hits.size(), 1u);
  EXPECT_EQ(recorder.Hits[0].Node, 42u);
  // The video text is the called function's name joined to the phrase, and the page comes back as
  // the date.
  EXPECT_EQ(recorder.Hits[0].Video, "Beta:ubuntu");
  EXPECT_EQ(recorder.Hits[0].Date, "3");
  EXPECT_EQ(recorder.Hits[0].Engine, "TwoFunctions");
  EXPECT_EQ(recorder.Hits[0].Home, "http://127.0.0.1");
  // One completion arrives, for node 42, with success.
  EXPECT_EQ(recorder.Completions, (std::vector<std::pair<TNodeHandle, bool>>{{42, true}}));

  // With no parameter there is nothing to call back into, so the module answers status 100 and
  // records that it saw a null.
  EXPECT_EQ(Status(pluginSystem.CallFunction(0, "Alpha", nullptr)), 100u) << "null parameter";
  EXPECT_EQ(recorder.Hits.size(), 1u) << "and no callback";
  EXPECT_TRUE(ModuleValue<bool>(pluginSystem, "TestModuleLastParameterNull"));

  TluPluginTools tools;
  tools.Add(ModulePath16("TwoFunctions.so"));
  parameter.Name = "via tools";
  // The three overloads pick the plug-in by position, by name and by GUID. The first argument is
  // the system's index in the tools.
  EXPECT_EQ(Status(tools.CallFunction(0, 0, "Alpha", &parameter)), 1u);
  EXPECT_EQ(Status(tools.CallFunction(0, ShortString("TwoFunctions"), "Alpha", &parameter)), 1u);
  const TGUID guid = tools.GetPluinSystme(0).GetPluginGUID(0);
  EXPECT_EQ(Status(tools.CallFunction(0, guid, "Alpha", &parameter)), 1u);
  EXPECT_EQ(recorder.Hits.back().Video, "Alpha:via tools");
  // A name or GUID that no plug-in in the system has throws instead of returning a status.
  EXPECT_THROW(tools.CallFunction(0, ShortString("Nobody"), "Alpha", &parameter), EPluginNotFound);
  EXPECT_THROW(tools.CallFunction(0, NewGuid(), "Alpha", &parameter), EPluginNotFound);
}

TEST(Plugin, CallFunctionErrorsCarryTheirMessages) {
  TluPluginSystem pluginSystem;
  pluginSystem.LoadPluginDll(ModulePath16("DuplicateName.so").c_str());
  pluginSystem.LoadPluginDll(ModulePath16("TwoFunctions.so").c_str());
  struct Case {
    int plugin;
    const char* function;
    const char* message;
  };
  // Unset and LowAddress are both reported as nil pointers, not as missing names. Names match byte
  // for byte, so a change of letter case or a trailing space makes a missing function.
  const Case cases[] = {
      {0, "Unset", "The function pointer of \"Unset\" in the class \"TDuplicatePlugin\" is nil"},
      {0, "LowAddress", "The function pointer of \"LowAddress\" in the class \"TDuplicatePlugin\" is nil"},
      {0, "Missing", "Function \"Missing\" in TDuplicatePlugin doesn't exist!"},
      {1, "alpha", "Function \"alpha\" in TTwoFunctionsPlugin doesn't exist!"},
      {1, "Alpha ", "Function \"Alpha \" in TTwoFunctionsPlugin doesn't exist!"},
  };
  for (const Case& c : cases) {
    try {
      pluginSystem.CallFunction(c.plugin, c.function, nullptr);
      ADD_FAILURE() << c.function << " was called";
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // The module's own exception classes still match ours by type.
  EXPECT_THROW(pluginSystem.CallFunction(1, "alpha", nullptr), EFunctionDoesntExist);
  EXPECT_THROW(pluginSystem.CallFunction(0, "Unset", nullptr), ENonFunctionPointerSet);
  // Plug-in index 2 is past the two loaded plug-ins, and -1 is below zero.
  EXPECT_THROW(pluginSystem.CallFunction(2, "Alpha", nullptr), ERangeError);
  EXPECT_THROW(pluginSystem.CallFunction(-1, "Alpha", nullptr), ERangeError);
}

TEST(Plugin, LaterRegistrationOfANameWins) {
  TluPluginSystem pluginSystem;
  pluginSystem.LoadPluginDll(ModulePath16("DuplicateName.so").c_str());
  // The later registration of Same answers, with status 22.
  EXPECT_EQ(Status(pluginSystem.CallFunction(0, "Same", nullptr)), 22u);
  EXPECT_EQ(Status(pluginSystem.CallFunction(0, "Other", nullptr)), 11u);
  TluPlugin* plugin = pluginSystem.GetPluginByID(0);
  EXPECT_EQ(plugin->GetFunctionCount(), 6);
  // GetFunctions and FunctionNames hand out one array block, so a change through one shows in the
  // other.
  EXPECT_EQ(plugin->GetFunctions().begin(), plugin->FunctionNames().begin()) << "shared, not copied";
  EXPECT_TRUE(plugin->FunctionExist("Same"));
  // Function names compare with letter case.
  EXPECT_FALSE(plugin->FunctionExist("same"));
}

TEST(Plugin, DeletePluginSwapsTheLastIntoItsPlace) {
  gLocalDestroyed = 0;
  TluPluginSystem pluginSystem;
  TluPlugin* a = NewLocal("A");
  TluPlugin* b = NewLocal("B");
  TluPlugin* c = NewLocal("C");
  for (TluPlugin* plugin : {a, b, c})
    EXPECT_EQ(pluginSystem.AddPlugin(plugin), plugin->GUID()) << "AddPlugin answers the plug-in's own GUID";
  // Removing A from A, B, C gives its place to the last entry, C, which leaves C, B. The return is
  // the number of entries removed.
  EXPECT_EQ(pluginSystem.DeletePlugin(a), 1);
  EXPECT_EQ(Names(pluginSystem), (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(gLocalDestroyed, 1);

  TLocalPlugin stranger("X");
  // A plug-in not in the list is neither removed nor destroyed. This one lives on the stack and is
  // destroyed at the end of the test, after the checks.
  EXPECT_EQ(pluginSystem.DeletePlugin(&stranger), 0);
  EXPECT_EQ(gLocalDestroyed, 1) << "nothing destroyed for an absent plug-in";
  // A null plug-in is refused with std::invalid_argument.
  EXPECT_THROW(pluginSystem.AddPlugin(nullptr), std::invalid_argument);
}

TEST(Plugin, DeletePluginRemovesEveryEntryOfTheObject) {
  // The same object added twice: an entry left behind would point at the destroyed object.
  gLocalDestroyed = 0;
  TluPluginSystem pluginSystem;
  TluPlugin* a = NewLocal("A");
  pluginSystem.AddPlugin(a);
  pluginSystem.AddPlugin(NewLocal("B"));
  pluginSystem.AddPlugin(a);
  // Both entries for a are removed, and the object is destroyed once, not once per entry.
  EXPECT_EQ(pluginSystem.DeletePlugin(a), 2);
  EXPECT_EQ(gLocalDestroyed, 1) << "destroyed once";
  EXPECT_EQ(Names(pluginSystem), (std::vector<std::string>{"B"}));
}

// Where the file's last loaded segment ends: a copy cut anywhere before it misses bytes the loader maps
// (what lies after it, such as debug information, is never mapped).
std::uintmax_t LoadedBytes(const std::filesystem::path& library) {
  // Reads a 64-bit ELF file header and then its program headers. A failed read ends the loop, and
  // a file with no PT_LOAD segment gives 0.
  std::ifstream file(library, std::ios::binary);
  Elf64_Ehdr header{};
  file.read(reinterpret_cast<char*>(&header), sizeof header);
  std::uintmax_t end = 0;
  for (unsigned i = 0; file && i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    // Program header i lies e_phoff + i × sizeof(Elf64_Phdr) bytes into the file.
    file.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
    file.read(reinterpret_cast<char*>(&segment), sizeof segment);
    // p_offset + p_filesz is where a segment's file bytes end. The largest such end over the
    // loaded segments is the shortest length a usable copy can have.
    if (segment.p_type == PT_LOAD)
      end = std::max<std::uintmax_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

TEST(Plugin, CutOffModuleIsRefusedBeforeTheSystemLoaderMapsIt) {
  TTempDir folder;
  const std::filesystem::path whole = folder.AddModule("TwoFunctions.so", "whole.so");
  const std::uintmax_t size = LoadedBytes(whole);
  ASSERT_GT(size, 0u);
  // Cuts at an eighth, a third, a half and one byte short of the loaded end, each in a separate
  // copy. Every one must be refused.
  for (const std::uintmax_t cut : {size / 8, size / 3, size / 2, size - 1}) {
    const std::filesystem::path part = folder.Path() / ("part-" + std::to_string(cut) + ".so");
    std::filesystem::copy_file(whole, part);
    std::filesystem::resize_file(part, cut);
    TluPluginSystem pluginSystem;
    try {
      pluginSystem.LoadPluginDll(lu::FromUtf8(part.string()).c_str());
      ADD_FAILURE() << "a module cut at " << cut << " of " << size << " bytes loaded";
    } catch (const ENonFunctionPointerSet& error) {
      EXPECT_EQ(std::string(error.what()), "The file \"" + part.string() + "\" is not a plugin-file!");
      EXPECT_NE(error.Detail().find("映像结构无效"), std::string::npos) << error.Detail();
    }
    // Handle stays null: the cut copy was refused before the system loader mapped it.
    EXPECT_EQ(pluginSystem.Handle(), nullptr) << "nothing was mapped";
  }
  TluPluginSystem pluginSystem;
  // The uncut copy in the same folder loads, so the refusals come from the cut alone.
  EXPECT_EQ(pluginSystem.LoadPluginDll(lu::FromUtf8(whole.string()).c_str()), 1) << "the whole copy loads";
}

TEST(Plugin, SystemDestroysAnObjectAddedTwiceOnce) {
  gLocalDestroyed = 0;
  {
    TluPluginSystem pluginSystem;
    TluPlugin* a = NewLocal("A");
    pluginSystem.AddPlugin(a);
    pluginSystem.AddPlugin(NewLocal("B"));
    pluginSystem.AddPlugin(a);
    pluginSystem.AddPlugin(a);
    // Four entries, but only two distinct objects.
    EXPECT_EQ(pluginSystem.GetPluginCount(), 4);
  }
  // Leaving the scope destroys a once and B once.
  EXPECT_EQ(gLocalDestroyed, 2);

  const std::u16string path = ModulePath16("AddedTwice.so");
  auto pluginSystem = std::make_unique<TluPluginSystem>();
  EXPECT_EQ(pluginSystem->LoadPluginDll(path.c_str()), 2);
  // AddedTwice.so adds one object twice, so both entries hold the same pointer.
  EXPECT_EQ(pluginSystem->GetPluginByID(0), pluginSystem->GetPluginByID(1));
  TluPluginSystem observer; // keeps the module's counters readable once the first system is gone
  // Opening the same path again shares the module already mapped, as dlopen does, so its exported
  // counters stay readable after the first system is gone.
  observer.LoadPluginDll(path.c_str());
  const int before = ModuleValue<int>(observer, "TestModuleDestroyed");
  pluginSystem.reset();
  // Destroying the first system runs the shared object's destructor exactly once.
  EXPECT_EQ(ModuleValue<int>(observer, "TestModuleDestroyed") - before, 1);
}

TEST(Plugin, DeleteByNameAndGuidRemoveEveryMatch) {
  gLocalDestroyed = 0;
  TluPluginSystem pluginSystem;
  for (const char* name : {"x", "y", "x", "z", "x"})
    pluginSystem.AddPlugin(NewLocal(name));
  // With the last entry moving into each freed place, x,y,x,z,x becomes x,y,x,z, then z,y,x, then
  // z,y.
  EXPECT_EQ(pluginSystem.DeletePluginByName("x"), 3);
  EXPECT_EQ(Names(pluginSystem), (std::vector<std::string>{"z", "y"}));
  EXPECT_EQ(pluginSystem.DeletePluginByName("X"), 0) << "letter case counts";
  EXPECT_EQ(gLocalDestroyed, 3);

  TluPlugin* twin = NewLocal("twin");
  TluPlugin* sibling = NewLocal("sibling");
  // Two objects now share one GUID.
  sibling->SetGUID(twin->GUID());
  pluginSystem.AddPlugin(twin);
  pluginSystem.AddPlugin(sibling);
  // The argument is a field of the first object removed. The call must go on matching after that
  // object is destroyed, and both entries go.
  EXPECT_EQ(pluginSystem.DeletePluginByGUID(twin->GUID()), 2)
      << "the GUID argument is the first match's field";
  EXPECT_EQ(Names(pluginSystem), (std::vector<std::string>{"z", "y"}));
  EXPECT_EQ(gLocalDestroyed, 5);

  TluPlugin* w = NewLocal("w");
  pluginSystem.AddPlugin(w);
  pluginSystem.AddPlugin(NewLocal("w"));
  // The same holds for names: w's own name is the argument, and both w entries go.
  EXPECT_EQ(pluginSystem.DeletePluginByName(w->Name()), 2) << "the name argument is the first match's field";
  EXPECT_EQ(Names(pluginSystem), (std::vector<std::string>{"z", "y"}));
}

TEST(Plugin, LookupsAnswerTheLastMatch) {
  TluPluginSystem pluginSystem;
  TluPlugin* first = NewLocal("same");
  TluPlugin* second = NewLocal("same");
  second->SetGUID(first->GUID());
  second->SetVersion(2.5);
  pluginSystem.AddPlugin(first);
  pluginSystem.AddPlugin(second);
  // When two entries match, the later one is returned, for names and GUIDs alike. No match gives
  // nullptr.
  EXPECT_EQ(pluginSystem.GetPluginByName("same"), second);
  EXPECT_EQ(pluginSystem.GetPluginByGUID(first->GUID()), second);
  EXPECT_EQ(pluginSystem.GetPluginByName("other"), nullptr);
  EXPECT_EQ(pluginSystem.GetPluginByGUID(NewGuid()), nullptr);
  // Index 1 is the second object, whose version was set to 2.5.
  EXPECT_EQ(pluginSystem.GetPluginName(1).Str(), "same");
  EXPECT_EQ(pluginSystem.GetPluginVersion(1), 2.5);
  // Indexes outside 0..1 throw ERangeError.
  EXPECT_THROW((void)pluginSystem.GetPluginByID(2), ERangeError);
  EXPECT_THROW((void)pluginSystem.GetPluginName(-1), ERangeError);
}

TEST(Plugin, SystemDestroysModulePluginsThroughTheirDestructor) {
  const std::u16string path = ModulePath16("TwoPlugins.so");
  auto pluginSystem = std::make_unique<TluPluginSystem>();
  pluginSystem->LoadPluginDll(path.c_str());
  TluPluginSystem observer; // keeps the module's counters readable once the first system is gone
  observer.LoadPluginDll(path.c_str());
  const int before = ModuleValue<int>(observer, "TestModuleDestroyed");
  pluginSystem.reset();
  // Each of TwoPlugins.so's two plug-ins is destroyed through its own destructor, which the module
  // counts.
  EXPECT_EQ(ModuleValue<int>(observer, "TestModuleDestroyed") - before, 2);
}

TEST(Plugin, ModuleResourcesAreFoundIgnoringCase) {
  TluPluginSystem pluginSystem;
  pluginSystem.LoadPluginDll(ModulePath16("WithIcon.so").c_str());
  // Name and type are matched without regard to letter case. The data is the same 1150-byte icon
  // that the directory reader accepts.
  const std::vector<std::uint8_t> icon = pluginSystem.GetData(u"engineicon", u"rcdata");
  ASSERT_EQ(icon.size(), 1150u);
  const std::vector<TIconImage> images = ReadIconDirectory(icon);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].Width, 16);
  EXPECT_EQ(images[0].BitCount, 32);

  const std::vector<std::uint8_t> notes = pluginSystem.GetData(u"NOTES", u"Text");
  EXPECT_EQ(std::string(notes.begin(), notes.end()), "Notes of the icon test module.\n");
  // An empty resource yields no bytes without throwing, and HasResource still reports it.
  EXPECT_TRUE(pluginSystem.GetData(u"Empty", u"RCDATA").empty()) << "an empty resource is no error";
  EXPECT_TRUE(pluginSystem.HasResource(u"Empty", u"RCDATA"));
  // GetIcon, GetBitmap and GetCursor answer empty for a resource stored as raw data.
  EXPECT_TRUE(pluginSystem.GetIcon(u"EngineIcon").empty()) << "raw data is not an ICON resource";
  EXPECT_TRUE(pluginSystem.GetBitmap(u"EngineIcon").empty());
  EXPECT_TRUE(pluginSystem.GetCursor(u"EngineIcon").empty());

  struct Case {
    const char* name;
    const TluPluginSystem* pluginSystem;
    std::u16string resource, type;
  };
  TluPluginSystem withoutTable;
  withoutTable.LoadPluginDll(ModulePath16("TwoFunctions.so").c_str());
  const TluPluginSystem notLoaded;
  // Each lookup must throw EResNotFound naming the resource. The cases are an unknown name, a name
  // present only under another type, a module with no resource table and a system with no module.
  const Case missing[] = {
      {"unknown name", &pluginSystem, u"Missing", u"RCDATA"},
      {"other type", &pluginSystem, u"Notes", u"RCDATA"},
      {"module without a table", &withoutTable, u"EngineIcon", u"RCDATA"},
      {"no module loaded", &notLoaded, u"EngineIcon", u"RCDATA"},
  };
  for (const Case& c : missing) {
    try {
      (void)c.pluginSystem->GetData(c.resource, c.type);
      ADD_FAILURE() << c.name;
    } catch (const EResNotFound& error) {
      EXPECT_NE(std::string(error.what()).find("Resource " + lu::ToUtf8(c.resource) + " of type"),
                std::string::npos)
          << error.what();
    }
  }
}

} // namespace
