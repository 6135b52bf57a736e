// Printing the pages of an image document: through the print dialog, or into a PDF file.
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <filesystem>

#include "imagewin/image_view.h"
#include "platform/core/pdf_file_name.h"

namespace vuvoze {

void CImageView::PrintPages(QPrinter& printer, int from, int to) {
  CImageDoc* doc = GetImageDoc();
  if (!doc || doc->GetPageCount() == 0) return;
  from = std::max(from, 1);
  to = std::min(to, doc->GetPageCount());
  QPainter p;
  if (!p.begin(&printer)) return;
  const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
  const int pw = printable.width(), ph = printable.height();
  for (int n = from; n <= to; ++n) {
    if (n > from) printer.newPage();
    const EngineImage* page = doc->GetPage(n - 1);
    const int w = ImgGetWidth(page), h = ImgGetHeight(page);
    if (w <= 0 || h <= 0) continue;
    // The largest size with the page's own proportions that fits, centred.
    int dw = pw, dh = ph;
    if (int64_t(ph) * w / h <= pw)
      dw = int(int64_t(ph) * w / h);
    else
      dh = int(int64_t(pw) * h / w);
    p.drawImage(QRect((pw - dw) / 2, (ph - dh) / 2, dw, dh), ImageToBitmap(page));
  }
  p.end();
}

void CImageView::OnPrint(uint32_t id) {
  CImageDoc* doc = GetImageDoc();
  if (!doc || doc->GetPageCount() == 0) return;
  QPrinter printer(QPrinter::HighResolution);
  if (id == ID_IMAGE_PRINT_PDF) {
    // Printed to a PDF file: no printer is needed, only the file's name.
    // Beside the page file, never over it.
    const std::string path =
        AskPdfFileName(doc->GetTitle(), std::filesystem::path(doc->GetPathName()).parent_path().string());
    if (path.empty()) return;
    m_bPrintToPdf = true;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    PrintPages(printer, 1, doc->GetPageCount());
    m_bPrintToPdf = false;
    return;
  }
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, doc->GetPageCount());
  if (dialog.exec() != QDialog::Accepted) return;
  const bool range = printer.printRange() == QPrinter::PageRange;
  PrintPages(printer, range ? printer.fromPage() : 1, range ? printer.toPage() : doc->GetPageCount());
}

}  // namespace vuvoze
