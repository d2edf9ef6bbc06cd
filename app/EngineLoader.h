#pragma once
// The main window's engine modules: loaded from the engine folders at the first show and one module again
// after its settings changed, each engine's icon appended to the window's 16-pixel pictures.

#include <QCoreApplication>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class TluPluginTools;
class TPluginItems;

class TEngineLoader {
  Q_DECLARE_TR_FUNCTIONS(TEngineLoader)
public:
  /// The objects outlive the loader; `component` is handed to the modules as their owner.
  TEngineLoader(TluPluginTools& tools, TPluginItems& items, QList<QIcon>& icon16, void* component);

  /// Loads every module of `folders`, in order; each failure appends one line ("file: why (detail)") to
  /// `errors` and the next module is loaded all the same.
  void LoadAll(const std::vector<std::string>& folders, QStringList& errors);
  /// Reads `module`'s entries again; false with `error` set when that failed.
  bool Reload(const QString& module, QString& error);
  /// True when some loaded engine can answer a search (see AnyUsableSource); `indexDatabase` is the DHT
  /// index's file.
  [[nodiscard]] bool HasUsableSource(const std::filesystem::path& indexDatabase) const;

private:
  /// Appends an engine's icon bytes to the pictures and returns its index; throws when they are no icon.
  int AddIcon(std::span<const std::uint8_t> bytes);

  TluPluginTools& FTools;
  TPluginItems& FItems;
  QList<QIcon>& FIcon16;
  void* FComponent;
};
