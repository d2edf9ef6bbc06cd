/*
 * Implements the two about-box labels. TluLabelLink checks its link against its type with
 * IsValidLink at three points: when the link is set, when the type is set, and again on each
 * click, when OpenRequestFor turns the link into a TluOpenRequest for TDesktopOpener. Hovering
 * swaps its colour and underline through ApplyLook. TluLabelText draws its lines itself with the
 * flags from DrawFlags, and with AutoSize it resizes itself to the measured text when the lines,
 * wrapping, autosize or font change. Both labels react only to a left-button release inside the
 * widget.
 */
#include "LuStdCtrls.h"

#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

// Each byte is picked out by shift and mask: for 0x00112233 red is 0x33, green 0x22 and blue 0x11,
// and the top byte is ignored.
QColor ColorFromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// ---- TluLabelLink ----

namespace {

const char* const kDefaultLink = "https://quillon.invalid/";

} // namespace

// FFontSize is read from the inherited font, so FontSize reports the real size before any
// SetFontSize.
TluLabelLink::TluLabelLink(QWidget* parent)
    : QLabel(parent), FAbout(QStringLiteral("关于.")), FLink(QString::fromUtf8(kDefaultLink)),
      FFontSize(font().pointSize()), FFontColor(ColorFromBgr(kDefaultFontColor)),
      FEnterFontColor(ColorFromBgr(kDefaultEnterFontColor)) {
  // The caption can come from the network: it is shown as it is, never as markup.
  setTextFormat(Qt::PlainText);
  // The label starts in its resting look, underlined in FFontColor; the hover colour appears only
  // from enterEvent.
  ApplyLook(FFontColor, true);
}

// Web and mail links are checked by their text alone, but program and folder links query the file
// system on each call. A file removed after SetLink therefore fails again when clicked.
bool TluLabelLink::IsValidLink(TluLinkType type, const QString& link) {
  if (link.isEmpty())
    return false;
  switch (type) {
  case TluLinkType::TyURL:
    // Only web addresses: any other scheme (file:, javascript:, a program's own) would hand the
    // desktop something to run rather than a page to show.
    return link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           link.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
  case TluLinkType::TyMail:
    return link.contains(QLatin1Char('@'));
  case TluLinkType::TyExe:
    return QFileInfo(link).isFile();
  case TluLinkType::TyFolder:
    return QFileInfo(link).isDir();
  }
  // Reached only for a value outside the enum.
  return false;
}

// Validating again here means a stored program or folder that no longer exists opens nothing. Web
// addresses go to the desktop's handler, or to the browser program with the link as its only
// argument.
std::optional<TluOpenRequest> TluLabelLink::OpenRequestFor(TluLinkType type, const QString& link,
                                                           const QString& browser) {
  if (!IsValidLink(type, link))
    return std::nullopt;
  TluOpenRequest request;
  switch (type) {
  case TluLinkType::TyURL:
    if (browser.isEmpty()) {
      request.Url = QUrl(link);
    } else {
      request.Kind = TluOpenRequest::TKind::StartProgram;
      request.Program = browser;
      request.Arguments = {link};
    }
    break;
  case TluLinkType::TyMail:
    // Every character that could end the address and start header fields (?, &, #) is encoded.
    request.Url = QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(link, "@"), QUrl::StrictMode);
    break;
  case TluLinkType::TyExe:
    request.Kind = TluOpenRequest::TKind::StartProgram;
    request.Program = link;
    // The program starts in its own folder: for /opt/tool/run that is /opt/tool.
    request.WorkingFolder = QFileInfo(link).absolutePath();
    break;
  case TluLinkType::TyFolder:
    request.Url = QUrl::fromLocalFile(link);
    break;
  }
  return request;
}

// A link that suited the old type, such as a web address after switching to TyFolder, is emptied
// rather than kept in an unusable state.
void TluLabelLink::SetLinkType(TluLinkType value) {
  FLinkType = value;
  if (!IsValidLink(FLinkType, FLink))
    FLink.clear();
}

void TluLabelLink::SetLink(const QString& value) {
  if (IsValidLink(FLinkType, value))
    FLink = value;
}

// Sizes of zero or below leave both FFontSize and the font unchanged.
void TluLabelLink::SetFontSize(int value) {
  if (value <= 0)
    return;
  FFontSize = value;
  QFont f = font();
  f.setPointSize(value);
  setFont(f);
}

// While the mouse is over the label, this overrides the hover colour until the next enterEvent or
// leaveEvent.
void TluLabelLink::SetFontColor(const QColor& value) {
  FFontColor = value;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, value);
  setPalette(p);
}

// Clicked is emitted even for an empty or no longer valid link; only the opening step is skipped
// in that case.
void TluLabelLink::Click() {
  emit Clicked();
  const auto request = OpenRequestFor(FLinkType, FLink, FBrowser);
  if (!request)
    return;
  // Whether the desktop managed to open it is not reported, as nobody could act on it.
  (void)TDesktopOpener::Open(*request);
}

// Palette and font are changed on copies and set back, because changes take effect only through
// setPalette and setFont. The point size from SetFontSize is kept.
void TluLabelLink::ApplyLook(const QColor& color, bool underline) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
  QFont f = font();
  f.setUnderline(underline);
  setFont(f);
}

void TluLabelLink::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release outside the label counts as a cancelled press, so dragging off before letting go
  // opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Click();
}

void TluLabelLink::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  // The hover look drops the underline that the resting look carries.
  ApplyLook(FEnterFontColor, false);
  setCursor(Qt::PointingHandCursor);
}

void TluLabelLink::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  ApplyLook(FFontColor, true);
  unsetCursor();
}

// ---- TluLabelText ----

TluLabelText::TluLabelText(QWidget* parent) : QWidget(parent), FAbout(QStringLiteral("关于.")) {
  // With AutoSize, an empty line list measures 0 by 0, so the first AdjustBounds collapses this
  // starting size.
  resize(65, 65);
}

// {"a","b"} gives "a\nb\n"; an empty list gives an empty string.
QString TluLabelText::JoinedText() const {
  QString text;
  for (const QString& line : FLines)
    text += line + QLatin1Char('\n');
  return text;
}

int TluLabelText::DrawFlags() const {
  int flags = Qt::TextExpandTabs | Qt::AlignTop;
  if (FWordWrap)
    flags |= Qt::TextWordWrap;
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (FAlignment == TAlignment::taRightJustify)
    horizontal = Qt::AlignRight;
  else if (FAlignment == TAlignment::taCenter)
    horizontal = Qt::AlignHCenter;
  // visualAlignment turns AlignLeft into AlignRight under a right-to-left layout. taLeftJustify
  // then draws on the right, and AdjustBounds treats it as right-aligned.
  return flags | static_cast<int>(QStyle::visualAlignment(layoutDirection(), horizontal));
}

QSize TluLabelText::TextExtent(const QRect& within) const {
  // No lines means no extent, whatever the font.
  if (FLines.isEmpty())
    return {0, 0};
  // The text as drawn ends in a line break, which opens one more, empty line; it takes no room, so the
  // measure leaves it out (and with it the leading above it).
  const QRect measured =
      QFontMetrics(font()).boundingRect(within, DrawFlags(), FLines.join(QLatin1Char('\n')));
  return measured.size();
}

// The text is measured within the current rect, so with WordWrap the width bounds the wrapping and
// the height follows. Right-aligned text keeps its right edge: with the right edge at 99 and a
// 40-pixel extent, the left edge becomes 60.
void TluLabelText::AdjustBounds() {
  if (!FAutoSize)
    return;
  const QSize extent = TextExtent(rect());
  QRect bounds = geometry();
  const bool rightAligned = (DrawFlags() & Qt::AlignRight) != 0;
  if (rightAligned)
    bounds.setLeft(bounds.right() + 1 - extent.width());
  bounds.setSize(extent);
  setGeometry(bounds);
}

void TluLabelText::SetLines(const QStringList& value) {
  FLines = value;
  AdjustBounds();
  update();
}

void TluLabelText::SetAlignment(TAlignment value) {
  if (FAlignment == value)
    return;
  FAlignment = value;
  update();
}

void TluLabelText::SetAutoSize(bool value) {
  if (FAutoSize == value)
    return;
  FAutoSize = value;
  AdjustBounds();
  update();
}

void TluLabelText::SetLayout(TTextLayout value) {
  if (FLayout == value)
    return;
  FLayout = value;
  update();
}

void TluLabelText::SetWordWrap(bool value) {
  if (FWordWrap == value)
    return;
  FWordWrap = value;
  AdjustBounds();
  update();
}

void TluLabelText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  const int flags = DrawFlags();
  const QString text = JoinedText();
  QRect target = rect();
  // tlCenter moves the text down by half the spare height, and tlBottom by all of it: in a
  // 100-high label with 40 pixels of text it starts at 30 or 60.
  if (FLayout != TTextLayout::tlTop) {
    const int textHeight = TextExtent(target).height();
    target.translate(0,
                     FLayout == TTextLayout::tlCenter ? (height() - textHeight) / 2 : height() - textHeight);
  }
  // Disabled text is drawn twice, a light copy one pixel down and right beneath a dark one, for an
  // engraved look.
  if (!isEnabled()) {
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(target.translated(1, 1), flags, text);
    painter.setPen(palette().color(QPalette::Dark));
  } else {
    painter.setPen(palette().color(QPalette::WindowText));
  }
  painter.drawText(target, flags, text);
}

void TluLabelText::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font changes the measured extent, so the bounds follow it.
  if (event->type() == QEvent::FontChange)
    AdjustBounds();
}

void TluLabelText::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked();
}
