#pragma once
// The about box component: a non-visual object that builds and shows the modal about window from its
// properties (picture, texts, link, colours and sound).
//
// Every text handed to the box is shown as plain text. Tests answer it through TluMessageBoxSeam
// (MessageBoxSeam.h).

#include "LuWave.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class QLabel;
class QWidget;
class TluLabelLink;
class TluLabelText;

enum class TAboutOption : std::uint8_t { aoImage = 1, aoWebLink = 2 };
/// A set of TAboutOption values.
class TAboutOptions {
public:
  constexpr TAboutOptions() = default;
  constexpr TAboutOptions(std::initializer_list<TAboutOption> options) {
    for (auto o : options)
      FBits |= static_cast<std::uint8_t>(o);
  }
  [[nodiscard]] constexpr bool Contains(TAboutOption o) const {
    return (FBits & static_cast<std::uint8_t>(o)) != 0;
  }
  [[nodiscard]] constexpr bool Empty() const { return FBits == 0; }
  friend constexpr bool operator==(TAboutOptions, TAboutOptions) = default;

private:
  std::uint8_t FBits = 0;
};

/// What the first bytes of a picture's saved form say it is.
enum class TluPictureKind : std::uint8_t { Unknown, Gif, Bitmap, Png, Jpeg };
[[nodiscard]] TluPictureKind PictureKindOf(const QByteArray& savedForm);

class TluAboutDialog : public QObject {
  Q_OBJECT
public:
  /// Sender is the about window (OnShow, OnHide) or the picture control (OnImageClick).
  using TNotifyEvent = std::function<void(QObject* sender)>;

  explicit TluAboutDialog(QObject* parent = nullptr);
  ~TluAboutDialog() override;

  [[nodiscard]] const QString& About() const { return FAbout; }
  void SetAbout(const QString& value) { FAbout = value; }
  [[nodiscard]] const QString& LinkTitle() const { return FLinkTitle; }
  void SetLinkTitle(const QString& value) { FLinkTitle = value; }
  /// Opened by the link; only an http:// or https:// address takes effect.
  [[nodiscard]] const QString& LinkWeb() const { return FLinkWeb; }
  void SetLinkWeb(const QString& value) { FLinkWeb = value; }
  [[nodiscard]] const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& value) { FCaption = value; }
  /// The picture; its saved form (the bytes it was loaded from) decides whether it can animate.
  [[nodiscard]] const QPixmap& Image() const { return FImage; }
  [[nodiscard]] const QByteArray& ImageData() const { return FImageData; }
  /// Keeps a copy; the saved form becomes PNG.
  void SetImage(const QPixmap& value);
  /// Decodes `savedForm` (GIF, BMP, PNG, JPEG); false, and an empty picture, when it cannot be read.
  bool LoadImage(const QByteArray& savedForm);
  [[nodiscard]] int Height() const { return FHeight; }
  void SetHeight(int value) { FHeight = value; }
  [[nodiscard]] int Width() const { return FWidth; }
  void SetWidth(int value) { FWidth = value; }
  [[nodiscard]] const QStringList& Text() const { return FText; }
  void SetText(const QStringList& value) { FText = value; }
  [[nodiscard]] const QColor& Color() const { return FColor; }
  void SetColor(const QColor& value) { FColor = value; }
  [[nodiscard]] const QColor& LinkFontColor() const { return FLinkFontColor; }
  void SetLinkFontColor(const QColor& value) { FLinkFontColor = value; }
  [[nodiscard]] const QColor& LinkEnterFontColor() const { return FLinkEnterFontColor; }
  void SetLinkEnterFontColor(const QColor& value) { FLinkEnterFontColor = value; }
  void SetOnImageClick(TNotifyEvent handler) { FImageOnClick = std::move(handler); }
  void SetOnHide(TNotifyEvent handler) { FOnHide = std::move(handler); }
  void SetOnShow(TNotifyEvent handler) { FOnShow = std::move(handler); }
  [[nodiscard]] const QIcon& Icon() const { return FIcon; }
  void SetIcon(const QIcon& value) { FIcon = value; }
  [[nodiscard]] const QFont& TextFont() const { return FTextFont; }
  void SetTextFont(const QFont& value) { FTextFont = value; }
  /// Played while the window is open when WavePlay is true and it holds data.
  [[nodiscard]] TluWave& Wave() { return FWave; }
  [[nodiscard]] bool GifImage() const { return FGifImage; }
  /// True starts the animation of a GIF picture already on the window; the value is kept either way.
  void SetGifImage(bool value);
  [[nodiscard]] bool WavePlay() const { return FWavePlay; }
  void SetWavePlay(bool value) { FWavePlay = value; }
  [[nodiscard]] TAboutOptions Options() const { return FOptions; }
  void SetOptions(TAboutOptions value) { FOptions = value; }

  /// Builds the window from the settings (once; later calls reuse it) and shows it modally; returns when
  /// the user closes it.
  void Show();

  /// The window and its controls, for tests and for handlers; null until the first Show (the picture
  /// and link until they are needed).
  [[nodiscard]] QDialog* AboutDlg() const { return FAboutDlg.data(); }
  [[nodiscard]] QLabel* AboutImage() const { return FAboutImage; }
  [[nodiscard]] TluLabelText* AboutText() const { return FAboutText; }
  [[nodiscard]] TluLabelLink* AboutLinkLab() const { return FAboutLinkLab; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ApplySize();

  QString FAbout;
  QString FLinkTitle;
  QString FLinkWeb;
  QString FCaption;
  QPixmap FImage;
  QByteArray FImageData;
  int FHeight = 0;
  int FWidth = 318;
  QStringList FText;
  QColor FColor;
  QColor FLinkFontColor;
  QColor FLinkEnterFontColor;
  TNotifyEvent FImageOnClick;
  TNotifyEvent FOnHide;
  TNotifyEvent FOnShow;
  QIcon FIcon;
  QFont FTextFont;
  TluWave FWave;
  bool FGifImage = false;
  bool FWavePlay = false;
  TAboutOptions FOptions;
  // The window is ours; the controls are its children.
  // A child of the owner window when the component has one (so it stays on top of it and goes with it),
  // else a window of its own; the component deletes it in either case.
  QPointer<QDialog> FAboutDlg;
  QLabel* FAboutImage = nullptr;
  TluLabelText* FAboutText = nullptr;
  TluLabelLink* FAboutLinkLab = nullptr;
  /// The picture's size while one is shown, else invalid.
  QSize FPictureSize;
};
