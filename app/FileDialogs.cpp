#include "FileDialogs.h"

#include <QFileDialog>

#include <deque>
#include <optional>
#include <utility>

namespace {

// GUI thread only, like the dialogs themselves.
struct TSeamState {
  bool Enabled = false;
  std::deque<QString> Answers;
  std::vector<TFileDialogRequest> Shown;
};

TSeamState& Seam() {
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

void TFileDialogSeam::QueueFileName(const QString& fileName) {
  Seam().Answers.push_back(fileName);
}

std::vector<TFileDialogRequest> TFileDialogSeam::TakeShown() {
  return std::exchange(Seam().Shown, {});
}

void TFileDialogSeam::Reset() {
  Seam() = TSeamState{};
}

namespace {

// The seam's answer when it is on; nullopt when the real dialog is to be shown.
std::optional<QString> SeamAnswer(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& defaultSuffix) {
  TSeamState& seam = Seam();
  if (!seam.Enabled)
    return std::nullopt;
  seam.Shown.push_back(TFileDialogRequest{
      .Caption = caption, .Filter = filter, .DefaultSuffix = defaultSuffix, .Parent = parent});
  if (seam.Answers.empty())
    return QString();
  QString answer = std::move(seam.Answers.front());
  seam.Answers.pop_front();
  return answer;
}

} // namespace

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& defaultSuffix) {
  if (std::optional<QString> answer = SeamAnswer(parent, caption, filter, defaultSuffix))
    return *answer;
  QFileDialog dialog(parent, caption);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted)
    return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& defaultSuffix) {
  if (std::optional<QString> answer = SeamAnswer(parent, caption, filter, defaultSuffix))
    return *answer;
  QFileDialog dialog(parent, caption);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted)
    return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

QString GetExistingFolder(QWidget* parent, const QString& caption, const QString& startFolder) {
  if (std::optional<QString> answer = SeamAnswer(parent, caption, QString(), QString()))
    return *answer;
  QFileDialog dialog(parent, caption, startFolder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted)
    return {};
  const QStringList folders = dialog.selectedFiles();
  return folders.isEmpty() ? QString() : folders.front();
}
