// The program's file dialogs: Qt's own, started in the folder asked for, with the filters and
// the default suffix of the request; the filter the user ends on is handed back.

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "app/progress_dlg.h"

namespace vuvoze {

namespace {

QStringList Filters(const IUserInterface::FileRequest& request) {
  return QString::fromStdString(request.filters).split(";;", Qt::SkipEmptyParts);
}

// Runs the dialog; the chosen files, and the filter chosen written back into the request.
QStringList Run(QFileDialog& dialog, IUserInterface::FileRequest& request) {
  const QStringList filters = Filters(request);
  dialog.setWindowTitle(QString::fromStdString(request.title));
  dialog.setDirectory(QString::fromStdString(request.folder));
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 0 && request.filterIndex < filters.size())
      dialog.selectNameFilter(filters[request.filterIndex]);
  }
  if (!request.defaultSuffix.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
  if (dialog.exec() != QDialog::Accepted) return {};
  const int chosen = int(filters.indexOf(dialog.selectedNameFilter()));
  if (chosen >= 0) request.filterIndex = chosen;
  return dialog.selectedFiles();
}

}  // namespace

std::vector<std::string> CQtUserInterface::AskOpenFileNames(FileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  std::vector<std::string> files;
  for (const QString& f : Run(dialog, request)) files.push_back(f.toStdString());
  return files;
}

std::string CQtUserInterface::AskSaveFileName(FileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  const QStringList files = Run(dialog, request);
  return files.isEmpty() ? std::string() : files.front().toStdString();
}

std::string CQtUserInterface::AskFolder(FileRequest& request) {
  return QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(request.title),
                                           QString::fromStdString(request.folder))
      .toStdString();
}

}  // namespace vuvoze
