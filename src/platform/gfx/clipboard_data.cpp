/*
 * Moves raw bytes under a MIME type, and plain text, to and from the desktop clipboard through Qt.
 * Every function first asks for the clipboard and treats its absence as a failed write or an empty
 * read, so callers also work in a program without a GUI application.
 */
#include "platform/gfx/clipboard_data.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace vuvoze {

QClipboard* SystemClipboard() {
  // The cast yields null both when no application object exists and when it is a plain
  // QCoreApplication, which has no clipboard to offer.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

bool PutClipboardData(const std::string& mimeType, std::span<const uint8_t> bytes) {
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return false;
  auto* data = new QMimeData;  // the clipboard takes it over
  data->setData(QString::fromStdString(mimeType),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  clipboard->setMimeData(data);
  return true;
}

bool ClipboardHasData(const std::string& mimeType) {
  QClipboard* clipboard = SystemClipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasFormat(QString::fromStdString(mimeType));
}

bool GetClipboardData(const std::string& mimeType, std::vector<uint8_t>& bytes) {
  // Cleared first, so a false result leaves no old contents behind.
  bytes.clear();
  // This test also proves the clipboard and its data non-null for the chained calls below.
  if (!ClipboardHasData(mimeType)) return false;
  QByteArray data = SystemClipboard()->mimeData()->data(QString::fromStdString(mimeType));
  bytes.assign(reinterpret_cast<const uint8_t*>(data.constData()),
               reinterpret_cast<const uint8_t*>(data.constData()) + data.size());
  return true;
}

bool PutClipboardText(const QString& text) {
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return false;
  clipboard->setText(text);
  return true;
}

bool ClipboardHasText() {
  QClipboard* clipboard = SystemClipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasText();
}

// An empty result can mean no clipboard or no text; ClipboardHasText tells whether text is there.
QString GetClipboardText() {
  QClipboard* clipboard = SystemClipboard();
  return clipboard ? clipboard->text() : QString();
}

}  // namespace vuvoze
