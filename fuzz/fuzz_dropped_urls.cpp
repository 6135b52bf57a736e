// A drop on the main window over arbitrary bytes, as the URL list another program offers
// (text/uri-list, or plain text where it gives no list): only local files are opened, none
// with an empty name or one holding a zero byte.
#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/open_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QMimeData mime;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] & 1)
    mime.setData(QStringLiteral("text/uri-list"), bytes);
  else
    mime.setText(QString::fromUtf8(bytes));
  for (const std::string& file : vuvoze::DroppedFiles(mime))
    if (file.empty() || file.find('\0') != std::string::npos) __builtin_trap();
  return 0;
}
