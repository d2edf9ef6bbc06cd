/*
 * Sends every request to the desktop through Open: when a test has set an opener it receives the
 * request, otherwise URLs go to QDesktopServices and programs start detached through QProcess.
 * OpenUrl and StartProgram only fill in a request and call Open.
 */
#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>

#include <utility>

namespace {

// A function-local static, built on first use; an empty function means the real desktop is used.
TDesktopOpener::TOpener& Opener() {
  static TDesktopOpener::TOpener opener;
  return opener;
}

} // namespace

bool TDesktopOpener::Open(const TluOpenRequest& request) {
  if (Opener())
    return Opener()(request);
  if (request.Kind == TluOpenRequest::TKind::OpenUrl)
    return QDesktopServices::openUrl(request.Url);
  return QProcess::startDetached(request.Program, request.Arguments, request.WorkingFolder);
}

bool TDesktopOpener::OpenUrl(const QUrl& url) {
  TluOpenRequest request;
  request.Url = url;
  return Open(request);
}

bool TDesktopOpener::StartProgram(const QString& program, const QStringList& arguments,
                                  const QString& workingFolder) {
  TluOpenRequest request;
  request.Kind = TluOpenRequest::TKind::StartProgram;
  request.Program = program;
  request.Arguments = arguments;
  request.WorkingFolder = workingFolder;
  return Open(request);
}

// std::exchange hands back the previous opener, which TScoped stores and restores.
TDesktopOpener::TOpener TDesktopOpener::SetOpener(TOpener opener) {
  return std::exchange(Opener(), std::move(opener));
}
