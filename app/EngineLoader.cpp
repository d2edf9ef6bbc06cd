/*
 * Wraps TEngineScanner for the main window. Each call builds a new scanner over the shared tools,
 * plugin items and component, with AddIcon as its icon callback, so each engine icon lands in the
 * window's 16-pixel list and its position goes back to the scanner. LoadAll turns the scanner's
 * errors into text lines, and Reload reports one module's failure. HasUsableSource lists the
 * modules with their settings files from the running program's paths and asks AnyUsableSource.
 */
#include "EngineLoader.h"

#include "EngineScanner.h"
#include "LuPath.h"
#include "LuPluginTools.h"
#include "LuProgramPaths.h"
#include "PluginItems.h"
#include "engines/EngineSources.h"

#include <QImage>
#include <QPixmap>

#include <stdexcept>

TEngineLoader::TEngineLoader(TluPluginTools& tools, TPluginItems& items, QList<QIcon>& icon16,
                             void* component)
    : FTools(tools), FItems(items), FIcon16(icon16), FComponent(component) {}

void TEngineLoader::LoadAll(const std::vector<std::string>& folders, QStringList& errors) {
  // The scanner is local, so its error list holds only this call's failures.
  TEngineScanner scanner(
      FTools, FItems, [this](std::span<const std::uint8_t> bytes) { return AddIcon(bytes); }, FComponent);
  for (const std::string& folder : folders)
    scanner.LoadEngines(lu::PathFromBytes(folder));
  for (const TEngineLoadError& error : scanner.Errors()) {
    // Each line reads "file: message (detail)", and the bracket is left out when the detail is
    // empty.
    QString line = QString::fromStdU16String(error.FileName) + QStringLiteral(": ") +
                   QString::fromUtf8(error.Message.c_str());
    if (!error.Detail.empty())
      line += QStringLiteral(" (") + QString::fromUtf8(error.Detail.c_str()) + QLatin1Char(')');
    errors.append(line);
  }
}

bool TEngineLoader::Reload(const QString& module, QString& error) {
  TEngineScanner scanner(
      FTools, FItems, [this](std::span<const std::uint8_t> bytes) { return AddIcon(bytes); }, FComponent);
  if (scanner.ReloadModule(module.toStdU16String()))
    return true;
  // Only the first error's message is kept and its detail is dropped; a failure with no recorded
  // error gets a generic text.
  error = scanner.Errors().empty() ? tr("模块没有加载.")
                                   : QString::fromUtf8(scanner.Errors().front().Message.c_str());
  return false;
}

bool TEngineLoader::HasUsableSource(const std::filesystem::path& indexDatabase) const {
  const std::vector<TEngineModule> modules =
      EngineModules(FTools, FItems, [](const std::filesystem::path& module) {
        return TluProgramPaths::Running().EngineSettingsFile(module);
      });
  return AnyUsableSource(modules, indexDatabase);
}

int TEngineLoader::AddIcon(std::span<const std::uint8_t> bytes) {
  QImage image;
  // The bytes are decoded as ICO, and a failure throws std::runtime_error with the translated
  // text, which reaches the scanner through its callback.
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "ICO") || image.isNull())
    throw std::runtime_error(tr("EngineIcon 不是有效的图标.").toStdString());
  FIcon16.append(QIcon(QPixmap::fromImage(image)));
  // The new icon's index is the last position: with pictures 0-4 already in the list, the first
  // engine icon gets 5.
  return static_cast<int>(FIcon16.size() - 1);
}
