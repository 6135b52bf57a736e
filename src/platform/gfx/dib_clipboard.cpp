#include "platform/gfx/dib_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/gfx/qimage_dib.h"

namespace vuvoze {
namespace {

QClipboard* Clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

bool PutDibOnClipboard(std::span<const uint8_t> dib) {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return false;
  QImage image = QImageFromPackedDib(dib);
  if (image.isNull()) return false;
  clipboard->setImage(image);
  return true;
}

bool ClipboardHasDib() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasImage();
}

MemHandle GetDibFromClipboard() {
  if (!ClipboardHasDib()) return 0;
  return PackedDibFromQImage(Clipboard()->image());
}

}  // namespace vuvoze
