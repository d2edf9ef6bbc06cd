/*
 * Tests the engine scanner, which loads plug-in modules into a TluPluginTools list of systems and
 * a TPluginItems list of entries, one entry per plug-in function. It also tests the entries'
 * Execute and CallOnload, and the list's ownership operations. TRegistry wires one scanner to its
 * tools, its items and an image-list sink. Entries flattens the items into comparable TEntry
 * records keyed by module file name. A module that fails is recorded in Scanner.Errors(), still
 * leaves its system in Tools, and does not stop later loads.
 */
#include "EngineScanner.h"
#include "IconDirectory.h"
#include "LuPlugin.h"
#include "PluginErrors.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

using namespace plugintest;

// Stands in for the program's image list: checks the bytes are an icon and appends after the five
// built-in images.
struct TImageList {
  // Byte size of each icon accepted, in the order Add was called; the first test expects two icons
  // of 1150 bytes.
  std::vector<std::size_t> Sizes;
  int Add(std::span<const std::uint8_t> icon) {
    (void)ReadIconDirectory(icon);
    Sizes.push_back(icon.size());
    // Indices start after the five built-in images, so the first icon gets 4 + 1 = 5 and the
    // second gets 6, as the TwoPlugins entries expect.
    return 4 + static_cast<int>(Sizes.size());
  }
  TIconSink Sink() {
    // The lambda captures this, so the sink is valid only while this TImageList stays at its
    // address.
    return [this](std::span<const std::uint8_t> icon) { return Add(icon); };
  }
};

struct TRegistry {
  TluPluginTools Tools;
  TPluginItems Items;
  TImageList Images;
  // Scanner is declared last so that Tools, Items and Images are already constructed when it binds
  // to them.
  TEngineScanner Scanner{Tools, Items, Images.Sink()};
};

struct TEntry {
  std::string module;
  int pluginID;
  std::u16string function;
  TPluginEffect effect;
  int icon;
  // The defaulted comparison lets EXPECT_EQ compare whole vectors of entries, and the operator<<
  // below lets gtest print them when they differ.
  bool operator==(const TEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TEntry& e) {
  return out << e.module << "/" << e.pluginID << "/" << lu::ToUtf8(e.function) << "/"
             << static_cast<int>(e.effect) << "/" << e.icon;
}

std::vector<TEntry> Entries(const TPluginItems& items) {
  std::vector<TEntry> entries;
  for (int i = 0; i < items.Count(); ++i) {
    const TPluginItem& item = items[i];
    // Keeps only the file name, with its case as on disk, so expectations do not depend on the
    // temporary folder's path.
    const std::string file = std::filesystem::path(lu::ToUtf8(item.PluginSystem()->FileName())).filename();
    entries.push_back({file, item.PluginID(), item.FunctionName(), item.Effect(), item.IconIndex()});
  }
  return entries;
}

std::vector<TEntry> EntriesOf(const std::vector<TEntry>& all, const std::string& module) {
  std::vector<TEntry> some;
  std::copy_if(all.begin(), all.end(), std::back_inserter(some),
               [&](const TEntry& e) { return e.module == module; });
  return some;
}

TEST(Plugin, ScanListsEveryFunctionOfEveryModule) {
  TTempDir engines;
  // The first argument names the built test module and the second names the file it becomes in the
  // folder; the mixed-case extensions are still scanned.
  engines.AddModule("TwoFunctions.so", "TwoFunctions.SO");
  engines.AddModule("TwoPlugins.so", "TwoPlugins.so");
  engines.AddModule("Effects.so", "Effects.So");
  engines.AddModule("Empty.so", "Empty.so");
  engines.AddModule("WithIcon.so", "nested.so/WithIcon.so"); // a subfolder, even one named like a module
  // This copy and the next are skipped as well, so no WithIcon entry appears in the results.
  engines.AddModule("WithIcon.so", "WithIcon.so.1");
  engines.AddModule("WithIcon.so", "WithIcon.dll");
  TRegistry registry;
  registry.Scanner.LoadEngines(lu::FromUtf8(engines.Path().string() + "/"));

  EXPECT_TRUE(registry.Scanner.Errors().empty());
  // Four top-level modules are loaded, Empty.so among them, but Empty.so yields no entries and so
  // no place in moduleOrder.
  EXPECT_EQ(registry.Tools.Count(), 4);
  const std::vector<TEntry> all = Entries(registry.Items);
  ASSERT_EQ(all.size(), 6u);
  // Modules come in the order of their file names, each module's entries together and in its order.
  std::vector<std::string> moduleOrder;
  for (const TEntry& e : all) {
    if (moduleOrder.empty() || moduleOrder.back() != e.module)
      moduleOrder.push_back(e.module);
  }
  EXPECT_EQ(moduleOrder, (std::vector<std::string>{"Effects.So", "TwoFunctions.SO", "TwoPlugins.so"}));
  const TPluginEffect search = TPluginEffect::peSearch;
  // An icon of -1 marks entries whose module registered no icon.
  EXPECT_EQ(EntriesOf(all, "TwoFunctions.SO"),
            (std::vector<TEntry>{{"TwoFunctions.SO", 0, u"Alpha", search, -1},
                                 {"TwoFunctions.SO", 0, u"Beta磁力", search, -1}}));
  EXPECT_EQ(EntriesOf(all, "TwoPlugins.so"),
            (std::vector<TEntry>{{"TwoPlugins.so", 0, u"Search", search, 5},
                                 {"TwoPlugins.so", 1, u"Search", search, 6}}))
      << "the module's icon is added once per plug-in";
  EXPECT_EQ(EntriesOf(all, "Effects.So"),
            (std::vector<TEntry>{{"Effects.So", 0, u"Listed", TPluginEffect::peNone, -1},
                                 {"Effects.So", 1, u"OnLoad", TPluginEffect::peLoad, -1}}))
      << "only the low byte of Tag is the effect";
  // One sink call per plug-in of TwoPlugins, and none for the other modules.
  EXPECT_EQ(registry.Images.Sizes, (std::vector<std::size_t>{1150, 1150}));
}

TEST(Plugin, ScanOfMissingOrEmptyFolderIsEmpty) {
  TTempDir engines;
  // An existing empty folder and a folder that does not exist must both give no systems, no
  // entries and no errors.
  for (const std::string& folder : {engines.Path().string() + "/", engines.Path().string() + "/missing/"}) {
    TRegistry registry;
    registry.Scanner.LoadEngines(lu::FromUtf8(folder));
    EXPECT_EQ(registry.Items.Count(), 0) << folder;
    EXPECT_EQ(registry.Tools.Count(), 0) << folder;
    EXPECT_TRUE(registry.Scanner.Errors().empty()) << folder;
  }
}

TEST(Plugin, ScanGoesOnAfterAModuleFails) {
  struct Case {
    const char* module;
    std::string message; // empty: the "not a plugin-file" message naming the file
    int pluginsLeft;     // plug-ins the failed module's system still owns
  };
  // The first two fail before any plug-in is registered; the last two fail after their module has
  // registered one plug-in.
  const Case cases[] = {
      {.module = "not-a-library.so", .message = "", .pluginsLeft = 0},
      {.module = "NoInitPlugins.so", .message = "", .pluginsLeft = 0},
      {.module = "Throwing.so", .message = "InitPlugins failed on purpose", .pluginsLeft = 1},
      {.module = "BadIcon.so", .message = "reserved field not 0 at byte 0", .pluginsLeft = 1},
  };
  for (const Case& c : cases) {
    TTempDir engines;
    const std::u16string bad = lu::FromUtf8(engines.AddModule(c.module, "Bad.so").string());
    const std::u16string good = lu::FromUtf8(engines.AddModule("TwoPlugins.so", "Good.so").string());
    TRegistry registry;
    // LoadEngineFile reports failure by returning false and recording an error, and the good file
    // loaded next must still succeed.
    EXPECT_FALSE(registry.Scanner.LoadEngineFile(bad)) << c.module;
    EXPECT_TRUE(registry.Scanner.LoadEngineFile(good)) << c.module;

    ASSERT_EQ(registry.Scanner.Errors().size(), 1u) << c.module;
    const TEngineLoadError& error = registry.Scanner.Errors()[0];
    EXPECT_EQ(error.FileName, bad);
    const std::string expected =
        c.message.empty() ? "The file \"" + lu::ToUtf8(bad) + "\" is not a plugin-file!" : c.message;
    EXPECT_EQ(error.Message, expected) << c.module;
    EXPECT_EQ(Entries(registry.Items).size(), 2u) << c.module << ": the module after the bad one counts";
    ASSERT_EQ(registry.Tools.Count(), 2) << c.module << ": the failed module's system stays";
    EXPECT_EQ(registry.Tools.GetPluinSystme(0).GetPluginCount(), c.pluginsLeft) << c.module;
    // The first entry belongs to system 1, so the failed module added no entries.
    EXPECT_EQ(registry.Items[0].PluginSystem(), &registry.Tools.GetPluinSystme(1)) << c.module;
  }
}

TEST(Plugin, ScanOfAFolderCollectsEveryError) {
  TTempDir engines;
  engines.AddModule("not-a-library.so", "a.so");
  engines.AddModule("TwoFunctions.so", "b.so");
  engines.AddModule("NoInitPlugins.so", "c.so");
  engines.AddModule("TwoPlugins.so", "d.so");
  engines.AddModule("Throwing.so", "e.so");
  TRegistry registry;
  registry.Scanner.LoadEngines(lu::FromUtf8(engines.Path().string() + "/"));
  // A set is used because the test does not fix the order of the errors.
  std::set<std::string> failed;
  for (const TEngineLoadError& error : registry.Scanner.Errors())
    failed.insert(std::filesystem::path(lu::ToUtf8(error.FileName)).filename());
  EXPECT_EQ(failed, (std::set<std::string>{"a.so", "c.so", "e.so"}));
  // Only b.so and d.so contribute, two entries each, while all five files leave a system.
  EXPECT_EQ(registry.Items.Count(), 4);
  EXPECT_EQ(registry.Tools.Count(), 5);
}

TEST(Plugin, LoadEngineFileIgnoresMissingFiles) {
  TTempDir engines;
  TRegistry registry;
  // Both a missing file and a folder path count as success and add neither a system nor an error.
  EXPECT_TRUE(registry.Scanner.LoadEngineFile(lu::FromUtf8(engines.Path().string() + "/gone.so")));
  EXPECT_TRUE(registry.Scanner.LoadEngineFile(lu::FromUtf8(engines.Path().string())));
  EXPECT_EQ(registry.Tools.Count(), 0);
  EXPECT_TRUE(registry.Scanner.Errors().empty());
}

TEST(Plugin, WithoutIconSinkEntriesHaveNoIcon) {
  TluPluginTools tools;
  TPluginItems items;
  // A null sink means no icon is registered, even for a module that carries one.
  TEngineScanner scanner(tools, items, nullptr);
  ASSERT_TRUE(scanner.LoadEngineFile(ModulePath16("WithIcon.so")));
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0].IconIndex(), TEngineScanner::kNoIcon);
}

TEST(Plugin, ScanRegistersBeyondEightBitLimits) {
  TRegistry registry;
  ASSERT_TRUE(registry.Scanner.LoadEngineFile(ModulePath16("Many.so")));
  ASSERT_EQ(registry.Items.Count(), 129 + 200) << "130 plug-ins, the last with 200 functions";
  const TPluginItem& last = registry.Items[registry.Items.Count() - 1];
  // Plug-in ID 129 and function name F199 show that neither the plug-in number nor the function
  // count is cut short.
  EXPECT_EQ(last.PluginID(), 129);
  EXPECT_EQ(last.FunctionName(), u"F199");

  const TluPluginSystem& pluginSystem = registry.Tools.GetPluinSystme(0);
  const int before = ModuleValue<int>(pluginSystem, "TestModuleCalls");
  registry.Items.CallOnload();
  // 329 calls equals the entry count, so every entry of Many.so is a load entry.
  EXPECT_EQ(ModuleValue<int>(pluginSystem, "TestModuleCalls") - before, 329) << "every load entry is called";
}

// Execute's rules, per effect and per form, with the module counting the calls it gets.
TEST(Plugin, ExecuteCallsByEffect) {
  TRegistry registry;
  ASSERT_TRUE(registry.Scanner.LoadEngineFile(ModulePath16("TwoFunctions.so")));
  ASSERT_TRUE(registry.Scanner.LoadEngineFile(ModulePath16("Effects.so")));
  // TwoFunctions loads first and gives indices 0 and 1; Effects gives 2 (Listed) and 3 (OnLoad).
  TPluginItem& alpha = registry.Items[0];
  TPluginItem& none = registry.Items[2];
  TPluginItem& load = registry.Items[3];
  ASSERT_EQ(load.Effect(), TPluginEffect::peLoad);

  struct Case {
    const char* name;
    TPluginItem* item;
    bool withRecord;
    std::uint32_t status;
    int calls;
    bool nullParameter;
  };
  // A search entry runs the module only when given a record. A load entry runs with a null
  // parameter either way. A none entry never runs.
  const Case cases[] = {
      {"search with record", &alpha, true, 1, 1, false},
      {"search without record", &alpha, false, 100, 0, false},
      {"load with record", &load, true, 100, 1, true},
      {"load without record", &load, false, 100, 1, true},
      {"none with record", &none, true, 100, 0, false},
      {"none without record", &none, false, 100, 0, false},
  };
  for (const Case& c : cases) {
    TCallbackRecorder recorder;
    // The Alpha function reports one hit named after its function and phrase, so "debian" becomes
    // "Alpha:debian", with the page text and node 9 passed through.
    const TPluginParameter parameter = recorder.Parameter("debian", "12345678", 9);
    const TluPluginSystem& pluginSystem = *c.item->PluginSystem();
    const int before = ModuleValue<int>(pluginSystem, "TestModuleCalls");
    const std::uint32_t status = c.withRecord ? c.item->Execute(parameter) : c.item->Execute();
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(ModuleValue<int>(pluginSystem, "TestModuleCalls") - before, c.calls) << c.name;
    if (c.calls > 0) {
      EXPECT_EQ(ModuleValue<bool>(pluginSystem, "TestModuleLastParameterNull"), c.nullParameter) << c.name;
    }
    if (c.withRecord) {
      // A byte comparison, because after Execute(parameter) the entry must hold exactly the record
      // it was given.
      EXPECT_EQ(std::memcmp(&c.item->PluginParameter(), &parameter, sizeof(parameter)), 0)
          << c.name << ": the entry keeps its own copy of the record";
    }
    // Only the search-with-record case reaches the caller's callbacks.
    if (c.status == 1) {
      ASSERT_EQ(recorder.Hits.size(), 1u);
      EXPECT_EQ(recorder.Hits[0].Video, "Alpha:debian");
      EXPECT_EQ(recorder.Hits[0].Date, "12345678");
      EXPECT_EQ(recorder.Hits[0].Node, 9u);
    } else {
      EXPECT_TRUE(recorder.Hits.empty()) << c.name;
    }
  }
}

TEST(Plugin, CallOnloadRunsOnlyLoadEntries) {
  TRegistry registry;
  ASSERT_TRUE(registry.Scanner.LoadEngineFile(ModulePath16("Effects.so")));
  ASSERT_TRUE(registry.Scanner.LoadEngineFile(ModulePath16("TwoFunctions.so")));
  // Systems are numbered in load order, so Effects is 0 here.
  const TluPluginSystem& effects = registry.Tools.GetPluinSystme(0);
  const TluPluginSystem& search = registry.Tools.GetPluinSystme(1);
  const int effectsBefore = ModuleValue<int>(effects, "TestModuleCalls");
  const int searchBefore = ModuleValue<int>(search, "TestModuleCalls");
  registry.Items.CallOnload();
  EXPECT_EQ(ModuleValue<int>(effects, "TestModuleCalls") - effectsBefore, 1);
  EXPECT_TRUE(ModuleValue<bool>(effects, "TestModuleLastParameterNull"));
  EXPECT_EQ(ModuleValue<int>(search, "TestModuleCalls") - searchBefore, 0);
}

TEST(Plugin, ExecutePassesErrorsOnAndSurvivesMissingStatus) {
  TRegistry registry;
  ASSERT_TRUE(registry.Scanner.LoadEngineFile(ModulePath16("DuplicateName.so")));
  TPluginItem& item = registry.Items[0];
  const TPluginParameter parameter{};
  // Renaming the entry probes exports of the same module. "nostatus" differs from "NoStatus" only
  // in case and is still not found, and plug-in ID 3 is outside the module's range.
  item.SetFunctionName(u"NoStatus");
  EXPECT_EQ(item.Execute(parameter), 0u) << "a null status pointer reads as 0";
  item.SetFunctionName(u"Unset");
  EXPECT_THROW(item.Execute(parameter), ENonFunctionPointerSet);
  item.SetFunctionName(u"nostatus");
  EXPECT_THROW(item.Execute(parameter), EFunctionDoesntExist);
  item.SetPluginID(3);
  EXPECT_THROW(item.Execute(parameter), ERangeError);
}

TEST(Plugin, PluginItemsOwnTheirEntries) {
  TluPluginSystem pluginSystem;
  TPluginItems items;
  TPluginItem& first = items.Add(&pluginSystem);
  // Adding an owned entry returns its index.
  EXPECT_EQ(items.Add(std::make_unique<TPluginItem>(&pluginSystem)), 1);
  TPluginItem* second = &items[1];
  items.Insert(0, std::make_unique<TPluginItem>(&pluginSystem));
  EXPECT_EQ(items.IndexOf(&first), 1);
  EXPECT_EQ(items.IndexOf(second), 2);
  // With three entries, index 4 is past the end, so Insert throws.
  EXPECT_THROW(items.Insert(4, std::make_unique<TPluginItem>(&pluginSystem)), ERangeError);

  // Remove hands back both the entry's former index and its ownership, and it gives index -1 when
  // the entry is absent.
  TPluginItems::TRemoved removed = items.Remove(&first);
  EXPECT_EQ(removed.Index, 1);
  EXPECT_EQ(removed.Item.get(), &first);
  EXPECT_EQ(items.Count(), 2);
  EXPECT_EQ(items.Remove(&first).Index, -1);
  std::unique_ptr<TPluginItem> extracted = items.Extract(second);
  EXPECT_EQ(extracted.get(), second);
  // Extract gives null when the entry is no longer in the list.
  EXPECT_EQ(items.Extract(second), nullptr);

  // SetItem hands back the entry it replaces, so the caller decides whether it is destroyed.
  std::unique_ptr<TPluginItem> replaced = items.SetItem(0, std::move(extracted));
  EXPECT_NE(replaced, nullptr);
  EXPECT_EQ(&items[0], second);
  // Only index 0 remains, so GetItem(1) throws.
  EXPECT_THROW((void)items.GetItem(1), ERangeError);
  items.Delete(0);
  EXPECT_EQ(items.Count(), 0);
  EXPECT_THROW(items.Delete(0), ERangeError);
  EXPECT_EQ(TPluginItem(&pluginSystem).IconIndex(), 0) << "fields start at zero";
}

} // namespace
