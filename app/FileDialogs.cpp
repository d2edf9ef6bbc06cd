/*
 * Implements the three dialog functions over QFileDialog, each preceded by the test seam. One
 * function-local static state holds the seam's switch, its queue of answers and its record of
 * requests. Each function first asks SeamAnswer: with the seam on, the request is recorded and the
 * next queued answer comes back without any dialog; otherwise a modal QFileDialog is set up and
 * run through FirstPicked. The state has no lock, so the seam calls stay on the GUI thread.
 */
#include "FileDialogs.h"

#include <QFileDialog>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

namespace {

// GUI thread only, like the dialogs themselves.
struct TSeamState {
  bool Enabled = false;
  std::deque<std::pair<QString, int>> Answers; // file name, filter picked
  std::vector<TFileDialogRequest> Shown;
};

TSeamState& Seam() {
  // The static is built on first use and lives until the program ends.
  static TSeamState state;
  return state;
}

} // namespace

void TFileDialogSeam::Enable(bool on) {
  Seam().Enabled = on;
}

bool TFileDialogSeam::Enabled() {
  return Seam().Enabled;
}

void TFileDialogSeam::QueueFileName(const QString& fileName, int filter) {
  Seam().Answers.emplace_back(fileName, filter);
}

std::vector<TFileDialogRequest> TFileDialogSeam::TakeShown() {
  // std::exchange hands back the record and leaves it empty, so each request is returned once.
  return std::exchange(Seam().Shown, {});
}

void TFileDialogSeam::Reset() {
  // Assigning a fresh state turns the seam off and clears both the queue and the record.
  Seam() = TSeamState{};
}

namespace {

// The seam's answer when it is on; nullopt when the real dialog is to be shown. `filterPicked` receives
// the answer's filter position.
std::optional<QString> SeamAnswer(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& defaultSuffix, int* filterPicked = nullptr) {
  TSeamState& seam = Seam();
  if (!seam.Enabled)
    return std::nullopt;
  // The request is recorded even when no answer is queued.
  seam.Shown.push_back(TFileDialogRequest{
      .Caption = caption, .Filter = filter, .DefaultSuffix = defaultSuffix, .Parent = parent});
  if (seam.Answers.empty())
    return QString();
  auto [answer, picked] = std::move(seam.Answers.front());
  seam.Answers.pop_front();
  // The filter position is written only for a caller that asked for it.
  if (filterPicked != nullptr)
    *filterPicked = picked;
  return answer;
}

// Shows `dialog`; the first name picked, or an empty text when the user cancels.
QString FirstPicked(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted)
    return {};
  const QStringList picked = dialog.selectedFiles();
  return picked.isEmpty() ? QString() : picked.front();
}

} // namespace

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& defaultSuffix, const QString& startPath) {
  // The start path is not part of the recorded request.
  if (std::optional<QString> answer = SeamAnswer(parent, caption, filter, defaultSuffix))
    return *answer;
  QFileDialog dialog(parent, caption, startPath);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!filter.isEmpty())
    dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  return FirstPicked(dialog);
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QStringList& filters,
                        const QStringList& suffixes, int& chosen) {
  chosen = 0;
  // The first filter's suffix is the default because the dialog opens on the first filter.
  const QString firstSuffix = suffixes.isEmpty() ? QString() : suffixes.front();
  if (std::optional<QString> answer =
          SeamAnswer(parent, caption, filters.join(QStringLiteral(";;")), firstSuffix, &chosen)) {
    // A queued filter position is clamped to the offered filters: with 3 filters, 7 becomes 2 and
    // -1 becomes 0, and with none the result is 0.
    chosen = std::clamp(chosen, 0, static_cast<int>(std::max<qsizetype>(filters.size() - 1, 0)));
    return *answer;
  }
  QFileDialog dialog(parent, caption);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(firstSuffix);
  // The suffix a bare name gets follows the filter on show.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, &filters, &suffixes](const QString& filter) {
                     const qsizetype position = filters.indexOf(filter);
                     // A filter without a matching suffix entry keeps the previous default suffix.
                     if (position >= 0 && position < suffixes.size())
                       dialog.setDefaultSuffix(suffixes[position]);
                   });
  const QString fileName = FirstPicked(dialog);
  if (!fileName.isEmpty())
    chosen = static_cast<int>(std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0));
  return fileName;
}

QString GetExistingFolder(QWidget* parent, const QString& caption, const QString& startFolder) {
  // A folder request is recorded with an empty filter and suffix.
  if (std::optional<QString> answer = SeamAnswer(parent, caption, QString(), QString()))
    return *answer;
  QFileDialog dialog(parent, caption, startFolder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return FirstPicked(dialog);
}
