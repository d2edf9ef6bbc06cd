#pragma once
// The labelled values of the Ostrel result page: each hit shows its creation time, file size and
// download popularity as "label：value" texts in span elements inside the hit's own block. A value is
// placed by its label into the record of the hit whose block holds it, so neither the order in which a
// hit shows its labels nor a label that one hit leaves out can move a value into another hit.

#include "HtmlParserUnits.h"

#include <array>
#include <string_view>

/// The labels as the page writes them, in the order of the fields they fill (Date, Size, Number), and
/// the full-width colon after each.
inline constexpr std::array<std::u16string_view, 3> kLabels = {u"创建时间", u"文件大小", u"下载热度"};
inline constexpr std::u16string_view kLabelColon = u"：";

/// Takes every label that `text` (one span's text) holds: its value is the text after the colon that
/// follows the label, up to the next label or the end, trimmed of codes 0-32 (empty when no colon comes
/// before the next label). Each value goes into the field of its label in `record`, unless the hit
/// already gave that field a value.
void AddLabelValue(TSearchResultTag& record, std::u16string_view text);
