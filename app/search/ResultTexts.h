#pragma once
// How a result row reads on screen: a group caption with its page part in the user's language, a record's
// field as one line, and the plain-text hints of the rows. The texts keep the result model's translations.

#include "PublicConstTypeUnits.h"
#include "ResultRows.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <string_view>

class TResultTexts {
  Q_DECLARE_TR_FUNCTIONS(TSearchResultModel)

public:
  /// Where a caption's page part (" <page> 页", which a saved file keeps as written) starts, and its page
  /// number; Start -1 when it has none.
  struct TPagePart {
    qsizetype Start = -1;
    QString Number;
  };
  [[nodiscard]] static TPagePart PagePartOf(const QString& caption);
  /// `caption` with its page part `page` in the user's language.
  [[nodiscard]] static QString ShownWithPage(const QString& caption, const TPagePart& page);
  /// A group caption as the list shows it: the page part a search gave it (also in a saved file read
  /// back) in the user's language, the rest as it is.
  [[nodiscard]] static QString ShownCaption(const QString& caption);
  /// The hint of a hit row, five lines joined by CR LF: name, magnet link, date, size, popularity, each
  /// after its label. A line break or tab inside a field becomes one blank, so a field is one line.
  /// While duplicates are merged, the first row of an info hash found more than once gains a sixth line
  /// naming the group rows of the others (see TSearchResultModel::data()).
  [[nodiscard]] static QString HintText(const TSearchResultNode& record);
  /// A hit row's cell in `column` (TResultColumns); empty outside the columns.
  [[nodiscard]] static QString CellText(const TSearchResultTag& tag, int column);
  /// `field` as one shown line (ShownLine): line breaks become blanks, control characters a mark.
  [[nodiscard]] static QString OneLine(std::string_view field);
  /// `lines` as a tool tip of plain text lines, one per line, which never wraps inside a word or a link.
  /// A tool tip whose first line looks like markup would be read as markup, so a "<" or "&" there is
  /// followed by an invisible word joiner that keeps Qt from taking it for a tag or an entity.
  [[nodiscard]] static QString PlainHint(const QStringList& lines);
  /// A group row's hint: how its search went, one shown line per line of `status`.
  [[nodiscard]] static QString StatusHint(const QString& status);
  /// The hint line naming the other places of a hit found more than once (the first five of them).
  [[nodiscard]] static QString ElsewhereLine(const QStringList& places);
};
