#pragma once
// The program's about box: its picture, its lines of text and the link to the maker's page, on the about
// box component of the dialogs library.

#include "LuAboutDialog.h"

#include <QString>

#include <functional>

class TAboutBox : public TluAboutDialog {
  Q_OBJECT
public:
  /// `programName` heads the lines, `makerPage` is the link; `opened` and `closed` are called as the box
  /// appears and goes (the window plays and stops its sound there).
  TAboutBox(const QString& programName, const QString& makerPage, std::function<void()> opened,
            std::function<void()> closed, QObject* parent);
};
