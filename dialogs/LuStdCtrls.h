#pragma once
// Two labels of the about box: TluLabelLink opens an address, a mail address, a program or a folder when
// clicked; TluLabelText paints lines of text on a transparent background and sizes itself to them.

#include "DesktopOpener.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

/// A colour stored as 0x00BBGGRR (blue in the high byte, red in the low one).
[[nodiscard]] QColor ColorFromBgr(std::uint32_t bgr);

enum class TluLinkType : std::uint8_t { TyURL, TyMail, TyExe, TyFolder };

class TluLabelLink : public QLabel {
  Q_OBJECT
public:
  static constexpr std::uint32_t kDefaultFontColor = 0xFF8000;
  static constexpr std::uint32_t kDefaultEnterFontColor = 0x740BF4;

  explicit TluLabelLink(QWidget* parent = nullptr);

  [[nodiscard]] const QString& About() const { return FAbout; }
  void SetAbout(const QString& value) { FAbout = value; }
  [[nodiscard]] TluLinkType LinkType() const { return FLinkType; }
  /// Stores the type, then empties the link when it does not suit the new type.
  void SetLinkType(TluLinkType value);
  [[nodiscard]] const QString& Link() const { return FLink; }
  /// Stores `value` only when it suits the current type (see IsValidLink); otherwise the link stays.
  void SetLink(const QString& value);
  /// Forgets the link, so a click opens nothing (for a label whose address turned out unusable).
  void ClearLink() { FLink.clear(); }
  [[nodiscard]] int FontSize() const { return FFontSize; }
  /// Only values above 0; sets the font's point size.
  void SetFontSize(int value);
  [[nodiscard]] const QColor& FontColor() const { return FFontColor; }
  /// Also colours the text at once.
  void SetFontColor(const QColor& value);
  [[nodiscard]] const QColor& EnterFontColor() const { return FEnterFontColor; }
  /// Used from the next time the mouse enters.
  void SetEnterFontColor(const QColor& value) { FEnterFontColor = value; }
  /// The program that opens web addresses; empty: the desktop's handler.
  [[nodiscard]] const QString& Browser() const { return FBrowser; }
  void SetBrowser(const QString& value) { FBrowser = value; }

  /// A web address must start with http:// or https:// (any case); a mail address hold "@"; a program
  /// name an existing file; a folder an existing folder. An empty text suits no type.
  [[nodiscard]] static bool IsValidLink(TluLinkType type, const QString& link);
  /// What a click on a label with this type, link and browser asks for; nothing for an empty link.
  [[nodiscard]] static std::optional<TluOpenRequest> OpenRequestFor(TluLinkType type, const QString& link,
                                                                    const QString& browser);

  /// Emits Clicked, then opens the link through TDesktopOpener.
  void Click();

signals:
  /// The ordinary click, before the link opens.
  void Clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void ApplyLook(const QColor& color, bool underline);

  QString FAbout;
  TluLinkType FLinkType = TluLinkType::TyURL;
  QString FLink;
  int FFontSize = 0;
  QColor FFontColor;
  QColor FEnterFontColor;
  QString FBrowser;
};

class TluLabelText : public QWidget {
  Q_OBJECT
public:
  enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
  enum class TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

  explicit TluLabelText(QWidget* parent = nullptr);

  [[nodiscard]] const QString& About() const { return FAbout; }
  void SetAbout(const QString& value) { FAbout = value; }
  /// Kept for its settings only; the text is drawn with font().
  [[nodiscard]] const QFont& DefaultFont() const { return FDefaultFont; }
  void SetDefaultFont(const QFont& value) { FDefaultFont = value; }
  [[nodiscard]] const QStringList& Lines() const { return FLines; }
  /// Copies the lines, sizes to them (with AutoSize) and repaints.
  void SetLines(const QStringList& value);
  [[nodiscard]] TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  [[nodiscard]] bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  [[nodiscard]] TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout value);
  [[nodiscard]] bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);

  /// The Qt::TextFlag and alignment flags the text is drawn and measured with.
  [[nodiscard]] int DrawFlags() const;
  /// Every line followed by a line break, as the text is drawn.
  [[nodiscard]] QString JoinedText() const;

signals:
  void Clicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  /// Measures the lines against the current client rectangle; the size the text takes.
  [[nodiscard]] QSize TextExtent(const QRect& within) const;
  void AdjustBounds();

  QString FAbout;
  QFont FDefaultFont;
  QStringList FLines;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FAutoSize = true;
  TTextLayout FLayout = TTextLayout::tlTop;
  bool FWordWrap = false;
};
