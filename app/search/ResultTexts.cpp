/*
 * Turns stored result fields and group captions into the texts the list shows. A caption's
 * trailing page part is found by one shared expression and rewritten through the translation. Each
 * field passes through ShownLine to become a single line, and hints are built from those lines.
 * PlainHint guards the first line of a hint against being read as markup.
 */
#include "ResultTexts.h"

#include "ResultFile.h"
#include "ShownText.h"

#include <QRegularExpression>

namespace {

// The end of a search page's caption, " <page> 页", which the saved file keeps as written.
const QRegularExpression& PageEnd() {
  // Built once on first use and reused by every later match.
  static const QRegularExpression pageEnd(QStringLiteral(" ([0-9]+) 页$"));
  return pageEnd;
}

} // namespace

TResultTexts::TPagePart TResultTexts::PagePartOf(const QString& caption) {
  // Most captions are ruled out before the expression runs.
  if (!caption.endsWith(u'页'))
    return {};
  const QRegularExpressionMatch page = PageEnd().match(caption);
  if (!page.hasMatch())
    return {};
  // capturedStart is the blank before the number: for "ab 3 页", Start is 2 and Number is "3".
  return {page.capturedStart(), page.captured(1)};
}

QString TResultTexts::ShownWithPage(const QString& caption, const TPagePart& page) {
  if (page.Start < 0)
    return caption;
  // Keeps the text before that blank and puts the page number into the translated pattern.
  return tr("%1 %2 页").arg(caption.first(page.Start), page.Number);
}

QString TResultTexts::ShownCaption(const QString& caption) {
  return ShownWithPage(caption, PagePartOf(caption));
}

QString TResultTexts::OneLine(std::string_view field) {
  return ShownLine(FieldText(field));
}

QString TResultTexts::PlainHint(const QStringList& lines) {
  QStringList shown = lines;
  if (!shown.isEmpty()) {
    QString& first = shown.front();
    // Walking from the end means an insertion after i never moves a character still to be checked.
    for (qsizetype i = first.size() - 1; i >= 0; --i) {
      if (first.at(i) == u'<' || first.at(i) == u'&')
        first.insert(i + 1, QChar(0x2060));
    }
  }
  return shown.join(u'\n');
}

QString TResultTexts::HintText(const TSearchResultNode& record) {
  const TSearchResultTag& tag = record.ResultTag;
  return QStringList{
      tr("种子名称 - %1").arg(OneLine(tag.Video.View())), tr("磁力链接 - %1").arg(OneLine(tag.Magnet.View())),
      tr("发布日期 - %1").arg(OneLine(tag.Date.View())), tr("种子大小 - %1").arg(OneLine(tag.Size.View())),
      tr("种子热度 - %1").arg(OneLine(tag.Number.View()))}
      .join(QStringLiteral("\r\n"));
}

QString TResultTexts::StatusHint(const QString& status) {
  QStringList lines = status.split(u'\n');
  for (QString& line : lines)
    line = ShownLine(line);
  return PlainHint(lines);
}

QString TResultTexts::ElsewhereLine(const QStringList& places) {
  constexpr qsizetype kNamed = 5;
  const QString named = places.mid(0, kNamed).join(QStringLiteral("; "));
  // With seven places, for example, the first five are named and the count 7 is given.
  if (places.size() > kNamed)
    return tr("也见于 - %1 等 %2 处").arg(named, QString::number(places.size()));
  return tr("也见于 - %1").arg(named);
}

QString TResultTexts::CellText(const TSearchResultTag& tag, int column) {
  switch (column) {
  case TResultColumns::kColumnName:
    return OneLine(tag.Video.View());
  case TResultColumns::kColumnMagnet:
    return OneLine(tag.Magnet.View());
  case TResultColumns::kColumnDate:
    return OneLine(tag.Date.View());
  case TResultColumns::kColumnSize:
    return OneLine(tag.Size.View());
  case TResultColumns::kColumnNumber:
    return OneLine(tag.Number.View());
  default:
    return {};
  }
}
