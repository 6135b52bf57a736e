/*
 * Pairs scanned image pages with score pages in a dialog that edits the caller's list of records
 * in place. LoadFiles splits files into one record per page, Associate moves the selected record's
 * file data into the selected score row, and RefreshPreview shows the current image page. Two
 * orders must hold: m_images runs parallel to the image list's items, and the score rows stand in
 * the order of m_list, because both are looked up by row number.
 */
#include "imagewin/associate_images_dlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <string>

#include "images/ghostscript_converter.h"
#include "images/image_files.h"
#include "imagewin/page_thumbnail.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrPartPageLabel = 24731;  // "part %d, page %d"
constexpr uint32_t kStrPageLabel = 24732;      // "page %d"
constexpr int kFirstColumnWidth = 80;
constexpr int kSecondColumnLess = 100;
// The arrow from the image list past Associate up to the score list, pixels.
constexpr int kArrowGap = 6, kArrowRise = 20, kArrowHeadRows = 10;
constexpr int kPreviewSize = 160;

// Cuts after the last slash or backslash, whichever comes later; a path without either is taken
// whole. The bytes are read in the local 8-bit encoding, the one the file chooser in the
// constructor writes them in.
QString FileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return QString::fromLocal8Bit(cut == std::string::npos ? path.c_str() : path.c_str() + cut + 1);
}

// Compares what follows the last dot, ignoring case: "scan.PDF" gives true, "scan.pdf.tif" and a
// name without a dot give false.
bool IsPdf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && QString::fromStdString(path.substr(dot + 1)).compare("pdf", Qt::CaseInsensitive) == 0;
}

}  // namespace

QString ImageAssocText(const ImageAssoc& a) {
  if (a.pagesInFile < 1) return {};
  if (a.pagesInFile == 1) return FileNamePart(a.file);
  return QString("%1, p. %2").arg(FileNamePart(a.file)).arg(a.imageNumber);
}

CAssociateImagesDlg::CAssociateImagesDlg(std::vector<ImageAssoc>& list, int parts, uint8_t* previewSetting,
                                         QWidget* parent)
    : CDialog(parent), m_list(list), m_nParts(parts), m_pPreviewSetting(previewSetting) {
  setWindowTitle("Associate Image Files");
  auto* grid = new QGridLayout(this);
  m_pImages = new QListWidget(this);
  m_pImages->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  AddItem(kAssocImageList, m_pImages);
  m_pScore = new QTreeWidget(this);
  m_pScore->setRootIsDecorated(false);
  m_pScore->setColumnCount(2);
  m_pScore->setHeaderLabels({"VEZ", "Associated Image"});
  AddItem(kAssocScoreList, m_pScore);
  m_pPreview = new CPageThumbnail(this);
  m_pPreview->setMinimumSize(kPreviewSize, kPreviewSize);
  AddItem(kAssocPreview, m_pPreview);
  auto* load = new QPushButton("&Load Image ->", this);
  AddItem(kAssocLoadButton, load);
  auto* associate = new QPushButton("&Associate", this);
  AddItem(kAssocAssociateButton, associate);
  auto* preview = new QCheckBox("&Preview", this);
  AddItem(kAssocPreviewBox, preview);
  auto* side = new QVBoxLayout;
  side->addWidget(load);
  side->addWidget(m_pPreview);
  side->addWidget(preview);
  side->addStretch();
  grid->addLayout(side, 0, 0);
  grid->addWidget(m_pImages, 0, 1);
  grid->addWidget(associate, 1, 1);
  grid->addWidget(m_pScore, 0, 2, 2, 1);
  auto* buttons = new QVBoxLayout;
  grid->addLayout(buttons, 2, 0, 1, 3);
  AddOkCancelRow(buttons);

  // The default chooser. A cancelled file dialog returns an empty list, for which LoadFiles adds
  // nothing.
  m_chooseFiles = [this] {
    const QStringList chosen =
        QFileDialog::getOpenFileNames(this, "Add files to associate", {}, "Image Files (*.tif *.pdf *.bmp);;All files (*)");
    std::vector<std::string> paths;
    for (const QString& f : chosen) paths.push_back(f.toLocal8Bit().toStdString());
    return paths;
  };
  connect(load, &QPushButton::clicked, this, [this] {
    if (m_chooseFiles) LoadFiles(m_chooseFiles());
  });
  connect(associate, &QPushButton::clicked, this, [this] { Associate(); });
  // clicked fires for the user's clicks but not for setChecked, so OnInitDialog has to call
  // RefreshPreview itself after it sets the box.
  connect(preview, &QCheckBox::clicked, this, [this] { RefreshPreview(); });
  connect(m_pImages, &QListWidget::currentRowChanged, this, [this] { RefreshPreview(); });
}

QString CAssociateImagesDlg::RowLabel(const ImageAssoc& a) const {
  // The string's "%d" fields in order: the part (with several parts) and the page, from 1.
  std::string text = LoadString(m_nParts < 2 ? kStrPageLabel : kStrPartPageLabel);
  const int numbers[] = {a.part + 1, a.page + 1};
  // With one part the string has a single field, so filling starts at the page number. For part 0,
  // page 2 the label reads "page 3" with one part and "part 1, page 3" with several.
  size_t next = m_nParts < 2 ? 1 : 0, at = 0;
  while (next < std::size(numbers) && (at = text.find("%d", at)) != std::string::npos) {
    const std::string number = std::to_string(numbers[next++]);
    text.replace(at, 2, number);
    // The search goes on behind the number just inserted; the loop ends when either the fields or
    // the numbers run out.
    at += number.size();
  }
  return QString::fromStdString(text);
}

bool CAssociateImagesDlg::OnInitDialog() {
  Item<QCheckBox>(kAssocPreviewBox)->setChecked(m_pPreviewSetting && (*m_pPreviewSetting & 1));
  m_pScore->setColumnWidth(0, kFirstColumnWidth);
  // The second column takes the view's width less 100 pixels but at least 80: a 400 pixel viewport
  // gives 300, a 150 pixel one gives 80.
  m_pScore->setColumnWidth(1, std::max(kFirstColumnWidth, m_pScore->viewport()->width() - kSecondColumnLess));
  // One row per record, in list order; Associate uses the row's index directly as the index into
  // m_list.
  for (const ImageAssoc& a : m_list) {
    auto* row = new QTreeWidgetItem(m_pScore);
    row->setText(0, RowLabel(a));
    row->setText(1, ImageAssocText(a));
  }
  if (m_pScore->topLevelItemCount() > 0) m_pScore->setCurrentItem(m_pScore->topLevelItem(0));
  RefreshPreview();
  return true;
}

void CAssociateImagesDlg::LoadFiles(const std::vector<std::string>& paths) {
  const int first = m_pImages->count();
  for (std::string path : paths) {
    if (IsPdf(path)) {
      // The converted file replaces the PDF from here on, so the records name the converted file
      // and its page numbers.
      path = ConvertPdfPages(path);
      if (path.empty()) continue;
    }
    int count = 0;
    if (GetImageFilePageCount(path, &count) != 0 || count < 1) continue;
    for (int page = 1; page <= count; ++page) {
      ImageAssoc a;
      a.file = path;
      a.imageNumber = page;
      a.pagesInFile = count;
      // The record goes in before its item, so that a row of the list has its record as soon as it
      // exists.
      m_images.push_back(a);
      m_pImages->addItem(ImageAssocText(a));
    }
  }
  // Only when something was added; otherwise the earlier selection stays.
  if (m_pImages->count() > first) m_pImages->setCurrentRow(first);
  RefreshPreview();
  UpdateExtent();
}

void CAssociateImagesDlg::Associate() {
  const int image = m_pImages->currentRow();
  QTreeWidgetItem* row = m_pScore->currentItem();
  const int index = row ? m_pScore->indexOfTopLevelItem(row) : -1;
  if (image < 0 || image >= int(m_images.size()) || index < 0 || index >= int(m_list.size())) {
    UpdateExtent();
    return;
  }
  // Only the image fields are copied; part and page belong to the score row and must stay. The
  // target is the caller's own record, so the pairing is in place at once and not first at OK.
  ImageAssoc& target = m_list[size_t(index)];
  target.file = m_images[size_t(image)].file;
  target.imageNumber = m_images[size_t(image)].imageNumber;
  target.pagesInFile = m_images[size_t(image)].pagesInFile;
  row->setText(1, ImageAssocText(target));
  // An image page can be paired once, then it leaves the list. Taking the item can move the
  // current row and so run RefreshPreview while the two lists differ in length; its bounds check
  // covers that moment. Afterwards, with row 2 taken from three, min(2, 1) selects row 1; with the
  // last one gone, -1 selects nothing.
  m_images.erase(m_images.begin() + image);
  delete m_pImages->takeItem(image);
  // The same index stays selected: the next image page moved up into it.
  m_pImages->setCurrentRow(std::min(image, m_pImages->count() - 1));
  // After the last score row the selection stays there, and a further Associate replaces that
  // row's image.
  if (index + 1 < m_pScore->topLevelItemCount()) m_pScore->setCurrentItem(m_pScore->topLevelItem(index + 1));
  RefreshPreview();
  UpdateExtent();
}

void CAssociateImagesDlg::RefreshPreview() {
  const int image = m_pImages->currentRow();
  const bool want = Item<QCheckBox>(kAssocPreviewBox)->isChecked() && image >= 0 && image < int(m_images.size()) &&
                    m_images[size_t(image)].pagesInFile != 0;
  m_bPreviewShown =
      want && m_pPreview->ShowFilePage(m_images[size_t(image)].file, m_images[size_t(image)].imageNumber) != 0;
  // Also runs when the page could not be shown, so the thumbnail is given an empty path in place
  // of the earlier page.
  if (!m_bPreviewShown) m_pPreview->ShowFilePage({}, 0);
}

// Widens the list to its longest text plus one average character, up to half the dialog: in a
// dialog 600 wide, a text of 350 with a character of 7 asks for 357 and gets 300.
void CAssociateImagesDlg::UpdateExtent() {
  const QFontMetrics fm(m_pImages->font());
  int widest = 0;
  for (int i = 0; i < m_pImages->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(m_pImages->item(i)->text()));
  m_pImages->setMinimumWidth(std::min(widest + fm.averageCharWidth(), width() / 2));
}

void CAssociateImagesDlg::OnOK() {
  // Changes bit 0 alone and keeps the other bits of the byte: unchecked, 0x07 becomes 0x06.
  // Without OK the setting stays as it was.
  if (m_pPreviewSetting) {
    if (Item<QCheckBox>(kAssocPreviewBox)->isChecked())
      *m_pPreviewSetting |= 1;
    else
      *m_pPreviewSetting &= uint8_t(~1);
  }
  EndDialog(IDC_OK);
}

// An arrow from the image list past Associate up to the score list.
void CAssociateImagesDlg::paintEvent(QPaintEvent* e) {
  CDialog::paintEvent(e);
  const QWidget* button = item(kAssocAssociateButton);
  if (!button) return;
  const QRect b = button->geometry();
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  const int y = b.center().y(), x = b.center().x(), top = b.top() - kArrowRise;
  // The line starts 6 pixels right of the button and runs to its centre, then up to 20 pixels
  // above its top; the button, a child widget, covers the part beneath it.
  p.drawLine(b.right() + kArrowGap, y, x, y);
  p.drawLine(x, y, x, top);
  // The head widens downward from its tip: row 0 has half-width 0, row 9 has 9 / 2 = 4.
  for (int row = 0; row < kArrowHeadRows; ++row) p.drawLine(x - row / 2, top + row, x + row / 2, top + row);
}

}  // namespace vuvoze
