#pragma once
// The one way the program hands something to the desktop: an address or a local file to its handler, or
// a program to start with its arguments (never through a shell). Every window goes through here, so a
// test puts a recorder in the desktop's place with one call and no window ever reaches the real desktop.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <utility>

/// What a caller asks the desktop to do: open `Url` with its handler, or start `Program` with
/// `Arguments` in `WorkingFolder`.
struct TluOpenRequest {
  enum class TKind : std::uint8_t { OpenUrl, StartProgram };
  TKind Kind = TKind::OpenUrl;
  QUrl Url;
  QString Program;
  QStringList Arguments;
  QString WorkingFolder;
};

class TDesktopOpener {
public:
  /// Carries out a request; returns whether the desktop accepted it.
  using TOpener = std::function<bool(const TluOpenRequest&)>;

  /// Hands `request` to the desktop (or to the opener a test set). GUI thread.
  static bool Open(const TluOpenRequest& request);
  /// Open with an OpenUrl request for `url`.
  static bool OpenUrl(const QUrl& url);
  /// Starts `program` with `arguments`, detached; false when it did not start.
  static bool StartProgram(const QString& program, const QStringList& arguments,
                           const QString& workingFolder = {});

  /// Test seam: replaces the desktop calls (a null opener restores them). Returns the previous one.
  static TOpener SetOpener(TOpener opener);

  /// SetOpener for the lifetime of the object (a test's scope), then the previous opener again.
  class TScoped {
  public:
    explicit TScoped(TOpener opener) : FPrevious(SetOpener(std::move(opener))) {}
    ~TScoped() { SetOpener(std::move(FPrevious)); }
    TScoped(const TScoped&) = delete;
    TScoped& operator=(const TScoped&) = delete;

  private:
    TOpener FPrevious;
  };
};
