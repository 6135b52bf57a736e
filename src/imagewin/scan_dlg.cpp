/*
 * Runs the scan dialog: a preview with a draggable scan area, the scanner settings, and the manual
 * or feeder scan that fills m_pages. OnInitDialog reads the settings from the caller's byte block,
 * and StoreSettings writes them back only when a scan ends with pages to keep. A manual batch
 * alternates between OnScan and AskNextPage, with an optional OnPreview between pages, and keeps
 * its place in m_nScanned and m_nBatchTotal. The preview also supplies the skew and the automatic
 * resolution that OnScan uses. After OK the caller collects the images with TakePages.
 */
#include "imagewin/scan_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "images/image_files.h"
#include "images/page_image.h"
#include "images/staff_spacing.h"
#include "imagewin/page_thumbnail.h"
#include "imagewin/scan_choice_dlgs.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/dib.h"
#include "platform/gfx/units.h"

namespace vuvoze {

namespace {

// Strings of the dialog.
constexpr uint32_t kIdsScanning = 333;          // "Scanning" (caption of the resolution question)
constexpr uint32_t kIdsScanAtResolution = 306;  // "This music should be scanned at %1 dpi. ..."
constexpr uint32_t kIdsManual = 24622;
constexpr uint32_t kIdsAutomatic = 24623;
constexpr uint32_t kIdsInitializing = 24624;
constexpr uint32_t kIdsScanningFeeder = 24625;
constexpr uint32_t kIdsFeederNotReady = 24626;
constexpr uint32_t kIdsImageLoadingError = 24628;
constexpr uint32_t kIdsLoadingPage = 24629;
constexpr uint32_t kIdsDeskewingImages = 24630;
constexpr uint32_t kIdsScanningPageOf = 24631;
constexpr uint32_t kIdsScanningImage = 24632;
constexpr uint32_t kIdsScannerNotReady = 24633;
constexpr uint32_t kIdsPrescanning = 24635;
constexpr uint32_t kIdsDeskewingPage = 24685;
constexpr uint32_t kIdsA4 = 24700;
constexpr uint32_t kIdsLetter = 24701;
constexpr uint32_t kIdsLegal = 24702;
constexpr uint32_t kIdsReset = 24748;
constexpr uint32_t kIdsIgnore = 24600;

// Paper codes of the paper-size table.
constexpr int kPaperLetter = 1;
constexpr int kPaperA4 = 2;
constexpr int kPaperLegal = 3;

// Ranges of the scroll bars, and their page steps.
constexpr int kMinBrightness = -100, kMaxBrightness = 100;
constexpr int kMinThreshold = 0, kMaxThreshold = 255;
constexpr int kResolutionPage = 25;
constexpr int kPercentPage = 10;
// 13 threshold levels are about 10 points on the scale shown to the user (201 * 13 / 256 = 10.2),
// so a page step looks the same size as on the percent bars.
constexpr int kThresholdPage = 13;
// A proposal this close to the resolution in use is not worth asking.
constexpr int kProposalMargin = 10;
// A proposal accepted this often in a row is not asked again.
constexpr int kMaxProposalsInARow = 2;

// The values of the Default button.
constexpr int kDefaultResolution = 350;
constexpr int kDefaultBrightness = -10;
// Shown as +38 %: 201 * 176 / 256 rounds to 138, and ThresholdPercent takes 100 off.
constexpr int kDefaultThreshold = 176;

// The handles of the scan area: half their size, and the smallest area side that gets it.
constexpr int kHandleHalf = 8;
// AreaHitTest compares this with the shorter side rounded down to a multiple of 4, so full handles
// start at a side of 32; smaller areas get narrower ones.
constexpr int kHandleAreaSide = 28;
constexpr int kAreaPenWidth = 2;

// The feeder's pages pass through this file, in a folder of the user's own.
constexpr const char* kScanTempFile = "~scantmp.tif";

// A preview is scanned at 100 dpi: a preview pixel is a hundredth of an inch.
constexpr double kInchesPerPreviewPixel = 0.01;

// Loads a string and fills its %1 and %2. An empty argument leaves its marker standing in the
// text, so a string with markers needs both values given.
QString Format(uint32_t id, const QString& a = {}, const QString& b = {}) {
  QString text = QString::fromStdString(LoadString(id));
  if (!a.isEmpty()) text.replace("%1", a);
  if (!b.isEmpty()) text.replace("%2", b);
  return text;
}

// The Windows MulDiv, rounded half away from zero.
int MulDiv(int a, int b, int c) {
  // The product is taken in 64 bits so that it cannot overflow. Half the divisor is added away
  // from zero before the truncating division: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3. The
  // divisor has to be positive.
  const int64_t p = int64_t(a) * b;
  return int((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

}  // namespace

// The preview control with the scan area drawn over it and the mouse sent to the dialog.
class CScanPreview final : public CPageThumbnail {
 public:
  explicit CScanPreview(CScanDlg& dlg) : CPageThumbnail(&dlg), m_dlg(dlg) {
    // Without tracking, Qt sends mouse moves only while a button is held, and the cursor could not
    // change over the edges of the area.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
  }
  QPoint Origin() const {
    // The top left corner of the centred thumbnail in widget coordinates: a thumbnail 200 wide in
    // a client 220 wide starts 10 in from the left. The scan area is kept relative to this point,
    // so it has to agree with where the base class paints the picture.
    const QRect client = contentsRect();
    return {client.left() + (client.width() - m_nReducedWidth) / 2,
            client.top() + (client.height() - m_nReducedHeight) / 2};
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The page is painted first, because the outline below is made by inverting what is already
    // there.
    CPageThumbnail::paintEvent(e);
    const Rect& a = m_dlg.m_rcArea;
    if (!m_dlg.m_bHavePreview || a.IsEmpty()) return;
    QPainter p(this);
    // Inverting the pixels beneath keeps the outline visible on both black and white parts of the
    // page, whatever the colour of the pen.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::black, kAreaPenWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(Origin() + QPoint(a.left, a.top), QSize(a.Width(), a.Height())));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_dlg.OnPreviewButtonDown(e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // In a move event button() is empty, so the held buttons have to be read from buttons().
    m_dlg.OnPreviewMouseMove(e->position().toPoint(), e->buttons() & Qt::LeftButton);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_dlg.OnPreviewButtonUp(e->position().toPoint());
  }
  void leaveEvent(QEvent*) override { m_dlg.m_bOverPreview = false; }

 private:
  CScanDlg& m_dlg;
};

// The manager and the block are kept by reference and pointer, not copied, so both have to outlive
// the dialog. StoreSettings writes into the block.
CScanDlg::CScanDlg(scan::IScanManager& manager, std::string device, uint8_t* block, QWidget* parent)
    : CDialog(parent), m_manager(manager), m_strDevice(std::move(device)), m_pBlock(block) {
  setWindowTitle("Scan");
  // The order here is the order of the paper combo box: its index, also kept as m_data.paper,
  // selects an entry of this table.
  m_paperSizes = {{{LoadString(kIdsLetter), GetPaperWidth(kPaperLetter), GetPaperHeight(kPaperLetter)},
                   {LoadString(kIdsA4), GetPaperWidth(kPaperA4), GetPaperHeight(kPaperA4)},
                   {LoadString(kIdsLegal), GetPaperWidth(kPaperLegal), GetPaperHeight(kPaperLegal)}}};

  m_pPreview = new CScanPreview(*this);
  m_pPreview->setMinimumSize(220, 280);
  AddItem(IDC_SCAN_PREVIEW, m_pPreview);

  // Makes a scroll bar with its value label, registers both by id and returns them as a row. The
  // label's text is left to ShowValueTexts.
  auto bar = [&](int id, int textId, int min, int max) {
    auto* b = new QScrollBar(Qt::Horizontal, this);
    b->setRange(min, max);
    b->setMinimumWidth(140);
    AddItem(id, b);
    auto* text = new QLabel(this);
    text->setMinimumWidth(60);
    AddItem(textId, text);
    // Qt emits actionTriggered after moving the slider position but before changing the value.
    // OnHScroll relies on this: value() still holds the old setting, from which it works out a
    // step of its own, while sliderPosition() is where the thumb was dragged.
    QObject::connect(b, &QScrollBar::actionTriggered, this, [this, id, b](int action) {
      int code = kEndScroll;
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
          code = kLineLeft;
          break;
        case QAbstractSlider::SliderSingleStepAdd:
          code = kLineRight;
          break;
        case QAbstractSlider::SliderPageStepSub:
          code = kPageLeft;
          break;
        case QAbstractSlider::SliderPageStepAdd:
          code = kPageRight;
          break;
        case QAbstractSlider::SliderToMinimum:
          code = kLeftEnd;
          break;
        case QAbstractSlider::SliderToMaximum:
          code = kRightEnd;
          break;
        case QAbstractSlider::SliderMove:
          code = kThumbTrack;
          break;
        default:
          break;
      }
      OnHScroll(id, code, b->sliderPosition());
    });
    auto* row = new QHBoxLayout;
    row->addWidget(b, 1);
    row->addWidget(text);
    return row;
  };
  // clicked comes from the user only, not from setChecked, so filling the boxes from code runs no
  // handler; code that changes a box calls the handler itself where it matters. A null handler is
  // allowed for a box that is just read when needed.
  auto check = [&](int id, const char* text, void (CScanDlg::*handler)()) {
    auto* c = new QCheckBox(text, this);
    AddItem(id, c);
    if (handler) QObject::connect(c, &QCheckBox::clicked, this, [this, handler] { (this->*handler)(); });
    return c;
  };
  // Makes and registers the button but puts it in no layout; the caller does that.
  auto button = [&](int id, const char* text, void (CScanDlg::*handler)()) {
    auto* b = new QPushButton(text, this);
    AddItem(id, b);
    QObject::connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
  };

  auto* scanner = new QGroupBox("Scanner", this);
  auto* scannerForm = new QFormLayout(scanner);
  scannerForm->addRow("Resolution",
                      bar(IDC_RESOLUTION_BAR, IDC_RESOLUTION_TEXT, kMinScanResolution, kMaxScanResolution));
  scannerForm->addRow("Brightness", bar(IDC_BRIGHTNESS_BAR, IDC_BRIGHTNESS_TEXT, kMinBrightness, kMaxBrightness));
  scannerForm->addRow("Contrast", bar(IDC_CONTRAST_BAR, IDC_CONTRAST_TEXT, kMinBrightness, kMaxBrightness));
  scannerForm->addRow(check(IDC_OVERRIDE_GREY, "Override &Grey", &CScanDlg::OnOverrideGrey));
  scannerForm->addRow("Threshold", bar(IDC_THRESHOLD_BAR, IDC_THRESHOLD_TEXT, kMinThreshold, kMaxThreshold));

  auto* automatic = new QGroupBox("Automatic", this);
  auto* autoColumn = new QVBoxLayout(automatic);
  autoColumn->addWidget(check(IDC_AUTO_RESOLUTION, "&Resolution", &CScanDlg::OnAutoResolution));
  autoColumn->addWidget(check(IDC_AUTO_CROP, "&Cropping", &CScanDlg::OnCropping));
  autoColumn->addWidget(check(IDC_SCAN_AUTO_PREVIEW, "&Preview", nullptr));
  autoColumn->addWidget(check(IDC_AUTO_DESKEW, "&Deskew", &CScanDlg::OnDeskew));

  auto* pages = new QGroupBox("Pages", this);
  auto* pagesForm = new QFormLayout(pages);
  AddSpinEdit(pagesForm, "Pages", IDC_PAGES, IDC_PAGES_SPIN, 1, 1, kMaxScanPages);
  auto* source = new QComboBox(this);
  AddItem(IDC_PAPER_SOURCE, source);
  pagesForm->addRow("Source", source);
  auto* paper = new QComboBox(this);
  AddItem(IDC_PAPER_SIZE, paper);
  // activated is raised by a choice of the user, not by setCurrentIndex. Choosing a paper drops
  // the scan area and works out the automatic crop again.
  QObject::connect(paper, &QComboBox::activated, this, [this](int) { OnCropping(); });
  pagesForm->addRow("Page size", paper);
  pagesForm->addRow(check(IDC_MULTIPLE, "Multiple", &CScanDlg::OnMultiple));

  auto* status = new QLabel(this);
  status->setMinimumWidth(260);
  AddItem(IDC_SCAN_STATUS, status);

  auto* right = new QVBoxLayout;
  right->addWidget(scanner);
  right->addWidget(automatic);
  right->addWidget(pages);
  right->addWidget(check(IDC_INVERT_IMAGE, "&Invert Image", &CScanDlg::OnInvert));
  right->addStretch();
  auto* buttons = new QHBoxLayout;
  button(IDC_PREVIEW_SCAN, "&Preview", &CScanDlg::OnPreview);
  button(IDC_SCAN_PAGE, "&Scan", &CScanDlg::OnScan)->setDefault(true);
  button(IDC_SCAN_DEFAULT, "&Default", &CScanDlg::OnDefault);
  auto* cancel = new QPushButton("Cancel", this);
  AddItem(IDC_CANCEL, cancel);
  QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  // The buttons are laid out here by id, in the order of this list.
  for (int id : {IDC_PREVIEW_SCAN, IDC_SCAN_PAGE, IDC_SCAN_DEFAULT, IDC_CANCEL}) buttons->addWidget(item(id));

  auto* top = new QHBoxLayout;
  top->addWidget(m_pPreview, 1);
  top->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(status);
  layout->addLayout(buttons);
}

CScanDlg::~CScanDlg() {
  FreePreviews();
  FreePages();
}

// The preview to display, or null when there is none. The deskewed one is used only if the box is
// ticked and the copy was made; otherwise the plain one stands in. The pointer refers to a member,
// so it holds only until the previews are freed or replaced.
const ImagePtr* CScanDlg::ShownPreview() const {
  if (!m_previewPlain) return nullptr;
  return Checked(IDC_AUTO_DESKEW) && m_previewDeskewed ? &m_previewDeskewed : &m_previewPlain;
}

// Hands the scanned pages over to the caller and empties the dialog's list, so a second call gives
// nothing. Slots at or past m_nScanned are dropped.
std::vector<ImagePtr> CScanDlg::TakePages() {
  std::vector<ImagePtr> pages;
  for (int i = 0; i < m_nScanned && i < int(m_pages.size()); ++i) pages.push_back(std::move(m_pages[size_t(i)]));
  m_pages.clear();
  m_nScanned = 0;
  return pages;
}

bool CScanDlg::Checked(int id) const {
  auto* c = Item<QCheckBox>(id);
  return c && c->isChecked();
}

void CScanDlg::SetChecked(int id, bool on) {
  if (auto* c = Item<QCheckBox>(id)) c->setChecked(on);
}

int CScanDlg::BarValue(int id) const {
  auto* b = Item<QScrollBar>(id);
  return b ? b->value() : 0;
}

// A zero is shown bare, other values with their sign, as "+38 %" or "-10 %".
QString CScanDlg::PercentText(int value) { return value == 0 ? QString("0") : QString::asprintf("%+d %%", value); }

// Maps a threshold of 0 to 255 onto -100 to +100: 0 gives -100, 127 gives 0 (201 * 127 / 256
// rounds to 100) and 255 gives +100.
int CScanDlg::ThresholdPercent(int threshold) { return MulDiv(201, threshold, 256) - 100; }

QString CScanDlg::StatusText() const { return GetDlgItemText(IDC_SCAN_STATUS); }

// Id 0 clears the status line.
void CScanDlg::SetStatus(uint32_t id, const QString& a, const QString& b) {
  SetDlgItemText(IDC_SCAN_STATUS, id ? Format(id, a, b) : QString());
}

// ---- dialog data ----

bool CScanDlg::UpdateData(bool save) {
  if (save) {
    int pages = 0;
    // The page count is the one value that can be refused, and it is read first, so a refusal
    // leaves m_data wholly unchanged. OnPreview and OnScan stop when this returns false.
    if (!ReadInt(IDC_PAGES, 1, kMaxScanPages, &pages)) return false;
    m_data.pages = pages;
    m_data.paper = Item<QComboBox>(IDC_PAPER_SIZE)->currentIndex();
    m_data.source = Item<QComboBox>(IDC_PAPER_SOURCE)->currentIndex();
    m_data.resolution = BarValue(IDC_RESOLUTION_BAR);
    m_data.deskew = Checked(IDC_AUTO_DESKEW);
    m_data.autoResolution = Checked(IDC_AUTO_RESOLUTION);
    m_data.brightness = BarValue(IDC_BRIGHTNESS_BAR);
    m_data.contrast = BarValue(IDC_CONTRAST_BAR);
    m_data.threshold = BarValue(IDC_THRESHOLD_BAR);
    m_data.multiple = Checked(IDC_MULTIPLE);
    return true;
  }
  SetDlgItemText(IDC_PAGES, QString::number(m_data.pages));
  Item<QComboBox>(IDC_PAPER_SIZE)->setCurrentIndex(m_data.paper);
  Item<QComboBox>(IDC_PAPER_SOURCE)->setCurrentIndex(m_data.source);
  Item<QScrollBar>(IDC_RESOLUTION_BAR)->setValue(m_data.resolution);
  SetChecked(IDC_AUTO_DESKEW, m_data.deskew);
  SetChecked(IDC_AUTO_RESOLUTION, m_data.autoResolution);
  Item<QScrollBar>(IDC_BRIGHTNESS_BAR)->setValue(m_data.brightness);
  Item<QScrollBar>(IDC_CONTRAST_BAR)->setValue(m_data.contrast);
  Item<QScrollBar>(IDC_THRESHOLD_BAR)->setValue(m_data.threshold);
  SetChecked(IDC_MULTIPLE, m_data.multiple);
  // setValue does not raise actionTriggered, so the labels beside the bars have to be refreshed by
  // hand.
  ShowValueTexts();
  return true;
}

void CScanDlg::ShowValueTexts() {
  SetDlgItemText(IDC_RESOLUTION_TEXT, QString("%1 dpi").arg(BarValue(IDC_RESOLUTION_BAR)));
  SetDlgItemText(IDC_BRIGHTNESS_TEXT, PercentText(BarValue(IDC_BRIGHTNESS_BAR)));
  SetDlgItemText(IDC_CONTRAST_TEXT, PercentText(BarValue(IDC_CONTRAST_BAR)));
  SetDlgItemText(IDC_THRESHOLD_TEXT, PercentText(ThresholdPercent(BarValue(IDC_THRESHOLD_BAR))));
}

bool CScanDlg::OnInitDialog() {
  const uint8_t flags = m_pBlock[kScannerFlags];
  m_data.resolution = m_nManualResolution = GetLE16(m_pBlock + kScannerResolution);
  // Brightness and contrast are signed 16-bit values: the cast turns a stored 0xFFF6 into -10.
  m_data.brightness = int16_t(GetLE16(m_pBlock + kScannerBrightness));
  m_data.contrast = int16_t(GetLE16(m_pBlock + kScannerContrast));
  // StoreSettings writes no paper size, so the choice starts from the same entry of m_paperSizes
  // at each initialisation.
  m_data.paper = 2;  // Legal
  m_data.source = m_pBlock[kScannerSource] ? 1 : 0;
  m_data.deskew = flags & kScanAutoDeskew;
  m_data.threshold = m_pBlock[kScannerGreyThreshold];
  m_data.autoResolution = flags & kScanAutoResolution;
  m_data.multiple = m_pBlock[kScannerMultiple] & 1;
  SetChecked(IDC_SCAN_AUTO_PREVIEW, flags & kScanAutoPreview);
  SetChecked(IDC_AUTO_CROP, flags & kScanAutoCrop);
  SetChecked(IDC_INVERT_IMAGE, flags & kScanInvert);
  SetChecked(IDC_OVERRIDE_GREY, flags & kScanOverrideGrey);
  m_dSkew = 0;
  m_data.pages = 1;
  // The stored resolution may lie outside the bar's range, so it is limited before it is used. It
  // also stands in for the automatic resolution until a preview has measured the staves.
  m_nResolution = std::clamp(m_data.resolution, kMinScanResolution, kMaxScanResolution);
  m_data.resolution = m_nResolution;
  m_nAutoResolution = m_nResolution;
  m_nScanned = 0;
  m_pages.clear();
  FreePreviews();

  auto* paper = Item<QComboBox>(IDC_PAPER_SIZE);
  paper->clear();
  for (const PaperSize& p : m_paperSizes) paper->addItem(QString::fromStdString(p.name));
  auto* source = Item<QComboBox>(IDC_PAPER_SOURCE);
  source->clear();
  source->addItem(QString::fromStdString(LoadString(kIdsManual)));
  source->addItem(QString::fromStdString(LoadString(kIdsAutomatic)));
  // The combo boxes have to be filled before this, since setting an index in an empty box has no
  // effect.
  UpdateData(false);

  m_rcPreview = m_pPreview->contentsRect();
  m_bHavePreview = false;
  m_rcArea = {};
  m_bDragging = false;
  OnDeskew();
  // Cropping works on the preview, so the box stays disabled until one has been made.
  item(IDC_AUTO_CROP)->setEnabled(false);
  m_bAutoPreviewPending = true;
  OnAutoResolution();
  item(IDC_PAGES)->setEnabled(!m_data.multiple);
  item(IDC_PAGES_SPIN)->setEnabled(!m_data.multiple);
  OnOverrideGrey();
  return true;
}

void CScanDlg::showEvent(QShowEvent* e) {
  CDialog::showEvent(e);
  // The layout gives the preview its final size only when the dialog is shown, so the rectangle
  // noted in OnInitDialog is taken again here.
  m_rcPreview = m_pPreview->contentsRect();
  // Starts the automatic preview on the first showing only. It is posted, so the show event
  // finishes before the scan begins.
  if (m_bAutoPreviewPending && !m_bShown && Checked(IDC_SCAN_AUTO_PREVIEW)) PostClick(&CScanDlg::OnPreview);
  m_bAutoPreviewPending = false;
  m_bShown = true;
}

void CScanDlg::PostClick(void (CScanDlg::*handler)()) {
  // The handler runs from the event loop after the present one has returned, so a repeated scan
  // does not nest inside the last. With this as context, Qt drops the call if the dialog is
  // destroyed first.
  QTimer::singleShot(0, this, [this, handler] { (this->*handler)(); });
}

void CScanDlg::EnableButtons(bool on) {
  for (int id : {IDC_PREVIEW_SCAN, IDC_SCAN_PAGE, IDC_SCAN_DEFAULT, IDC_CANCEL}) item(id)->setEnabled(on);
}

// Locks the controls that must not change within a batch. It has to follow EnableButtons, which
// switches Default along with the other buttons.
void CScanDlg::EnableDefaultAndSource(bool on) {
  item(IDC_SCAN_DEFAULT)->setEnabled(on);
  item(IDC_PAPER_SOURCE)->setEnabled(on);
}

// Clearing m_bHavePreview also turns off dragging, cropping and the use of the scan area, which
// all test it.
void CScanDlg::FreePreviews() {
  m_previewPlain.reset();
  m_previewDeskewed.reset();
  m_bHavePreview = false;
}

void CScanDlg::FreePages() {
  m_pages.clear();
  m_nScanned = 0;
}

void CScanDlg::StoreSettings() {
  // These two flags have no control in this dialog and are carried over; the other bits are
  // rebuilt from the check boxes.
  uint8_t flags = m_pBlock[kScannerFlags] & (kScanAreaSelection | kScanOwnInterface);
  if (Checked(IDC_AUTO_DESKEW)) flags |= kScanAutoDeskew;
  if (Checked(IDC_SCAN_AUTO_PREVIEW)) flags |= kScanAutoPreview;
  if (Checked(IDC_AUTO_CROP)) flags |= kScanAutoCrop;
  if (Checked(IDC_INVERT_IMAGE)) flags |= kScanInvert;
  if (Checked(IDC_OVERRIDE_GREY)) flags |= kScanOverrideGrey;
  if (Checked(IDC_AUTO_RESOLUTION)) flags |= kScanAutoResolution;
  m_pBlock[kScannerFlags] = flags;
  // Only the lowest bit belongs to this dialog; the others keep their value.
  m_pBlock[kScannerMultiple] = uint8_t((m_pBlock[kScannerMultiple] & ~1) | (Checked(IDC_MULTIPLE) ? 1 : 0));
  // A resolution the user chose is kept; one the automatic resolution chose is not.
  const int resolution = Checked(IDC_AUTO_RESOLUTION) ? m_nManualResolution : BarValue(IDC_RESOLUTION_BAR);
  PutLE16(m_pBlock + kScannerResolution, uint16_t(resolution));
  // Stored as a signed 16-bit pattern, the reverse of the cast in OnInitDialog: -10 becomes
  // 0xFFF6.
  PutLE16(m_pBlock + kScannerBrightness, uint16_t(int16_t(BarValue(IDC_BRIGHTNESS_BAR))));
  PutLE16(m_pBlock + kScannerContrast, uint16_t(int16_t(BarValue(IDC_CONTRAST_BAR))));
  m_pBlock[kScannerGreyThreshold] = uint8_t(BarValue(IDC_THRESHOLD_BAR));
  m_pBlock[kScannerSource] = uint8_t(Item<QComboBox>(IDC_PAPER_SOURCE)->currentIndex() == 1 ? 1 : 0);
}

// Ends the counting only. The pages and m_nScanned stay, because TakePages needs them after OK.
void CScanDlg::EndBatch() {
  m_bBatchStarted = false;
  m_nBatchTotal = 0;
}

// ---- acquisition ----

void CScanDlg::QueueSettings(const std::array<double, 4>& frame, int resolution) {
  // Settings queued for an earlier scan would otherwise be sent again with the new ones.
  m_requests.Clear();
  m_requests.QueueCapability(kScanContrast, BarValue(IDC_CONTRAST_BAR));
  m_requests.QueueCapability(kScanBrightness, BarValue(IDC_BRIGHTNESS_BAR));
  m_requests.QueueCapability(kScanXResolution, resolution);
  m_requests.QueueCapability(kScanYResolution, resolution);
  // With Override Grey the page is fetched with 8 bits a pixel and made black and white by
  // AcquireOne; otherwise one bit a pixel is asked for.
  m_requests.QueueCapability(kScanBitDepth, Checked(IDC_OVERRIDE_GREY) ? 8 : 1);
  m_requests.QueueFrame(frame[0], frame[1], frame[2], frame[3]);
}

// Acquires one page with the queued settings, so QueueSettings has to be called first. The image
// reaches *out only on success; on failure the caller's handle is left alone.
int CScanDlg::AcquireOne(ImagePtr* out) {
  raise();
  activateWindow();
  const bool grey = Checked(IDC_OVERRIDE_GREY);
  m_lastReport = ScanReport{};
  ImagePtr page;
  int rc = AcquirePage(m_manager, m_strDevice, m_requests, grey, BarValue(IDC_THRESHOLD_BAR), &page, m_lastReport);
  // The dialog is brought to the front again after the scanner has been at work.
  raise();
  activateWindow();
  if (rc == kScanOk && grey) {
    // The grey page made black and white at the threshold.
    Ui().WaitCursor(true);
    // A failed conversion counts as a failed scan, so callers have one result to check.
    if (ConvertToBilevel(&page, BarValue(IDC_THRESHOLD_BAR)) != kImgOk) rc = kScanFailed;
    Ui().WaitCursor(false);
  }
  if (rc == kScanOk) *out = std::move(page);
  return rc;
}

void CScanDlg::OnPreview() {
  if (!UpdateData(true)) return;
  // The old skew goes first, so that a failed preview does not leave an angle for OnScan to turn
  // the next page by.
  m_dSkew = 0;
  FreePreviews();
  m_pPreview->ShowImage(nullptr, false);
  SetStatus(kIdsInitializing);
  const PaperSize& paper = m_paperSizes[size_t(std::clamp(m_data.paper, 0, 2))];
  // The whole paper is previewed, whatever area was selected before.
  QueueSettings({0, 0, paper.width, paper.height}, kPreviewResolution);
  SetStatus(kIdsPrescanning);
  EnableButtons(false);
  ImagePtr preview;
  const int rc = AcquireOne(&preview);
  if (rc != kScanOk) {
    // The pages of the batch stay: a preview that failed takes nothing from them.
    SetStatus(0);
    MessageBoxId(kIdsScannerNotReady, kMbOk | kMbIconInformation);
    EnableButtons(true);
    return;
  }
  EnableButtons(true);
  SetStatus(0);
  m_previewPlain = std::move(preview);
  // The copy is measured and turned while the plain preview stays as scanned, so the Deskew box
  // can switch between them without another scan. If copying fails, ShownPreview falls back to the
  // plain one.
  ImagePtr copy = NewImage();
  if (CopyImage(copy.get(), m_previewPlain.get()) == kImgOk) {
    int spacing = 0;
    m_dSkew = EstimateStaffSpacingAndSkew(copy.get(), &spacing, m_nResolution);
    auto* autoRes = Item<QCheckBox>(IDC_AUTO_RESOLUTION);
    // A spacing of 0 means no staves were measured. There is then nothing to base an automatic
    // resolution on, so the box is cleared and disabled and the present resolution stands.
    if (spacing > 0) {
      m_nAutoResolution = AutoResolutionFromPreview(spacing);
      autoRes->setEnabled(true);
    } else {
      autoRes->setEnabled(false);
      autoRes->setChecked(false);
      m_nAutoResolution = m_nResolution;
    }
    // setChecked runs no handler, so the bar and m_nResolution are brought into line here.
    OnAutoResolution();
    if (m_dSkew != 0) RotatePage(&copy, m_dSkew, false);
    m_previewDeskewed = std::move(copy);
  }
  // Fitting is needed, since FindContentRect works on the fitted copy.
  m_pPreview->ShowImage(ShownPreview(), true);
  // This has to be set before OnCropping, which finds no area without a preview.
  m_bHavePreview = true;
  if (m_bOverPreview) m_pPreview->setCursor(Qt::CrossCursor);
  m_rcArea = {};
  item(IDC_AUTO_CROP)->setEnabled(true);
  OnCropping();
}

// Gives the scan area in inches as left, top, right, bottom. Without a usable area it returns
// false but still fills in the whole paper, which is why OnScan can ignore the result.
bool CScanDlg::AreaToFrame(std::array<double, 4>* frame) const {
  const PaperSize& paper = m_paperSizes[size_t(std::clamp(Item<QComboBox>(IDC_PAPER_SIZE)->currentIndex(), 0, 2))];
  *frame = {0, 0, paper.width, paper.height};
  const int w = m_pPreview->m_nReducedWidth, h = m_pPreview->m_nReducedHeight;
  if (!m_bHavePreview || m_rcArea.IsEmpty() || w <= 0 || h <= 0) return false;
  const double f = m_pPreview->m_nFactor;
  // The page's size in inches: a thumbnail 200 wide at factor 4 stands for 800 preview pixels, or
  // 8 inches. An area from 50 to 150 then becomes 2 to 6 inches. The limits below cut off what was
  // dragged beyond the page.
  const double pw = w * f * kInchesPerPreviewPixel, ph = h * f * kInchesPerPreviewPixel;
  *frame = {std::max(0.0, m_rcArea.left * pw / w), std::max(0.0, m_rcArea.top * ph / h),
            std::min(pw, m_rcArea.right * pw / w), std::min(ph, m_rcArea.bottom * ph / h)};
  return true;
}

void CScanDlg::OnScan() {
  if (!UpdateData(true)) return;
  // Source 1 is the automatic feeder, which scans its pages in one go.
  if (m_data.source == 1) {
    OnScanFeeder();
    return;
  }
  SetStatus(kIdsInitializing);
  std::array<double, 4> frame;
  AreaToFrame(&frame);
  QueueSettings(frame, m_nResolution);
  EnableButtons(false);
  EnableDefaultAndSource(false);
  // Only the first scan of a batch resets the count; a retry or a next page goes on from
  // m_nScanned.
  if (!m_bBatchStarted) {
    m_bBatchStarted = true;
    m_nScanned = 0;
    m_nBatchTotal = m_data.pages;
  }
  // The total is worked out for each page from those done and those still asked for, so the Pages
  // field may be changed during a batch. With 3 pages the first scan has 0 + 3 and the second 1 +
  // 2. The limit may lower the number left, which is then shown.
  m_nBatchTotal = std::min(m_nScanned + m_data.pages, kMaxScanPages);
  m_data.pages = m_nBatchTotal - m_nScanned;
  SetDlgItemText(IDC_PAGES, QString::number(m_data.pages));
  if (m_nBatchTotal < 2)
    SetStatus(kIdsScanningImage);
  else
    SetStatus(kIdsScanningPageOf, QString::number(m_nScanned + 1), QString::number(m_nBatchTotal));

  ImagePtr page;
  const int rc = AcquireOne(&page);
  if (rc == kScanOk) {
    // The staff spacing of the page proposes a better resolution.
    int spacing = 0;
    // Only the spacing is wanted here; the page is turned later by the angle found on the preview.
    EstimateStaffSpacingAndSkew(page.get(), &spacing, m_nResolution);
    const int proposal = ProposeScanResolution(m_nResolution, spacing);
    if (proposal > 0) {
      // At 350 dpi a proposal of 358 is passed over. After two accepted proposals the page is
      // taken as it is, which ends a run of rescans, and the count starts afresh.
      if (std::abs(proposal - m_nResolution) <= kProposalMargin || m_nAskCount >= kMaxProposalsInARow) {
        m_nAskCount = 0;
      } else {
        IUserInterface::Labels labels{LoadString(kIdsReset), LoadString(kIdsIgnore), {}};
        const int answer =
            Ui().LabelledMessageBox(FormatString(kIdsScanAtResolution, {std::to_string(proposal)}),
                                    LoadString(kIdsScanning), {}, kMbYesNo | kMbIconQuestion, labels, 1, 7, nullptr);
        if (answer == kIdYes) {
          // Scanned again at the proposal, into the same place.
          ++m_nAskCount;
          m_nResolution = proposal;
          Item<QScrollBar>(IDC_RESOLUTION_BAR)->setValue(proposal);
          ShowValueTexts();
          // m_nScanned has not moved on, so this page is dropped and the next takes its number.
          // The buttons stay disabled until the posted scan runs.
          PostClick(&CScanDlg::OnScan);
          return;
        }
      }
    }
  }
  item(IDC_AUTO_CROP)->setEnabled(m_bHavePreview);
  SetStatus(0);
  if (rc != kScanOk) {
    if (MessageBoxId(kIdsScannerNotReady, kMbRetryCancel | kMbIconInformation) == kIdRetry) {
      // The batch stays open for the retry, so pages already scanned are kept and Default and
      // Source remain locked.
      EnableButtons(true);
      EnableDefaultAndSource(false);
      PostClick(&CScanDlg::OnScan);
      return;
    }
    // Giving up after a failure discards the whole batch and closes the dialog without storing the
    // settings.
    EndBatch();
    FreePages();
    EnableButtons(true);
    EnableDefaultAndSource(true);
    EndDialog(IDC_CANCEL);
    return;
  }
  // The preview showed the page just scanned. Taking it down also drops the area for the next
  // page, which is scanned whole unless it gets a preview of its own.
  m_pPreview->ShowImage(nullptr, false);
  m_bHavePreview = false;
  // The angle comes from the low-resolution preview; a skew angle does not depend on the
  // resolution.
  if (Checked(IDC_AUTO_DESKEW) && m_dSkew != 0) {
    SetStatus(kIdsDeskewingPage);
    RotatePage(&page, m_dSkew, false);
    SetStatus(0);
  }
  if (Checked(IDC_INVERT_IMAGE)) InvertPage(&page);
  SetPageResolution(&page, uint32_t(DpiToPelsPerMetre(m_nResolution)), 1, uint32_t(DpiToPelsPerMetre(m_nResolution)),
                    1);
  // The slot may be there already, so the list grows only when it is too short.
  if (int(m_pages.size()) <= m_nScanned) m_pages.resize(size_t(m_nScanned) + 1);
  m_pages[size_t(m_nScanned)] = std::move(page);
  ++m_nScanned;
  // With Multiple the number of pages is open, so it is not counted down.
  if (!m_data.multiple) {
    m_data.pages = std::max(0, m_data.pages - 1);
    SetDlgItemText(IDC_PAGES, QString::number(m_data.pages));
  }
  // Asks for another page while some are left, or without end under Multiple, up to kMaxScanPages.
  // A single page (one scanned, total one) falls through to the end below.
  if (m_nScanned < kMaxScanPages && (m_nScanned < m_nBatchTotal || m_data.multiple)) {
    const int answer = AskNextPage(m_nScanned);
    if (answer == IDC_OK) {
      if (Checked(IDC_SCAN_AUTO_PREVIEW)) {
        OnPreview();
        // OnPreview enables all the buttons when it is done, so Default and Source are locked
        // again for the running batch.
        EnableDefaultAndSource(false);
      } else {
        EnableButtons(true);
        EnableDefaultAndSource(true);
      }
      return;
    }
    EndBatch();
    // Finish keeps the pages scanned so far and closes with OK.
    if (answer == IDC_SCAN_FINISH) {
      FreePreviews();
      StoreSettings();
      EnableButtons(true);
      EndDialog(IDC_OK);
      return;
    }
    // Cancel throws the pages away but leaves the dialog open for a new batch.
    EnableButtons(true);
    EnableDefaultAndSource(true);
    FreePages();
    return;
  }
  EndBatch();
  FreePreviews();
  StoreSettings();
  EnableButtons(true);
  EndDialog(IDC_OK);
}

int CScanDlg::AskNextPage(int scanned) {
  CScanNextPageDlg dlg(scanned, this);
  return dlg.DoModal();
}

void CScanDlg::OnScanFeeder() {
  SetStatus(kIdsInitializing);
  // The feeder scans the full paper; the selected area is not used.
  const PaperSize& paper = m_paperSizes[size_t(std::clamp(m_data.paper, 0, 2))];
  QueueSettings({0, 0, paper.width, paper.height}, m_nResolution);
  EnableButtons(false);
  SetStatus(kIdsScanningFeeder);
  // With freePages the file of scanned pages could not be read, and the pages are dropped; without
  // it the feeder itself failed, and pages from before are kept.
  auto fail = [this](bool freePages) {
    MessageBoxId(freePages ? kIdsImageLoadingError : kIdsFeederNotReady, kMbOk | kMbIconInformation);
    EnableButtons(true);
    if (freePages) FreePages();
  };
  // The feeder's pages pass through a file in a folder of the user's own, never a name
  // another user could have placed in the shared temporary folder.
  std::error_code ec;
  const std::filesystem::path folder = files::PrivateTempFolder("vuvoze-scan", ec);
  if (folder.empty()) {
    SetStatus(0);
    m_lastReport = ScanReport{};
    m_lastReport.Fail(scan::ScanStatus::kAccessDenied, "No private temporary folder: " + ec.message());
    fail(false);
    return;
  }
  const std::filesystem::path file = folder / kScanTempFile;
  // A file left by an earlier run is removed, so that its pages are not counted as part of this
  // scan.
  std::filesystem::remove(file, ec);
  raise();
  activateWindow();
  m_lastReport = ScanReport{};
  const int rc = ScanFeederToFile(m_manager, m_strDevice, m_requests, file, Checked(IDC_OVERRIDE_GREY),
                                  BarValue(IDC_THRESHOLD_BAR), m_lastReport);
  raise();
  activateWindow();
  SetStatus(0);
  if (rc != kScanOk) {
    std::filesystem::remove(file, ec);
    fail(false);
    return;
  }
  int count = 0;
  if (GetImageFilePageCount(file, &count) != kImgOk || count < 1) {
    std::filesystem::remove(file, ec);
    fail(true);
    return;
  }
  // If 5 pages are asked for and the file holds 3, 3 are loaded; pages beyond the number asked for
  // are left out.
  const int expected = std::min({m_data.pages, count, kMaxScanPages});
  // Earlier pages are given up only now that the new file is known to hold some.
  FreePages();
  m_pages.resize(size_t(expected));
  for (int n = 1; n <= expected; ++n) {
    SetStatus(kIdsLoadingPage, QString::number(n), QString::number(expected));
    if (LoadPageFromFile(file, n, &m_pages[size_t(n - 1)]) != kImgOk) {
      SetStatus(0);
      std::filesystem::remove(file, ec);
      fail(true);
      return;
    }
  }
  // Set only after every page has loaded. A failure part way goes through FreePages, so no
  // half-filled batch is handed over.
  m_nScanned = expected;
  std::filesystem::remove(file, ec);
  // Feeder pages have no preview to take an angle from, so each is measured on its own. This
  // happens only with both the Deskew and Preview boxes ticked.
  if (Checked(IDC_AUTO_DESKEW) && Checked(IDC_SCAN_AUTO_PREVIEW)) {
    SetStatus(kIdsDeskewingImages);
    for (ImagePtr& page : m_pages) {
      const double angle = EstimateStaffSpacingAndSkew(page.get(), nullptr, m_nResolution);
      if (angle != 0) RotatePage(&page, angle, false);
    }
  }
  SetStatus(0);
  EnableButtons(true);
  FreePreviews();
  StoreSettings();
  EndDialog(IDC_OK);
}

// The block is not written, so changed settings are lost on Cancel.
void CScanDlg::OnCancel() {
  FreePreviews();
  FreePages();
  EndDialog(IDC_CANCEL);
}

// ---- the other controls ----

void CScanDlg::OnDefault() {
  m_data.resolution = kDefaultResolution;
  m_data.brightness = kDefaultBrightness;
  m_data.contrast = 0;
  m_data.threshold = kDefaultThreshold;
  // Override Grey is not part of m_data, so UpdateData would not set it.
  SetChecked(IDC_OVERRIDE_GREY, false);
  m_data.paper = 0;
  m_data.source = 0;
  m_data.deskew = true;
  m_data.multiple = true;
  // The automatic resolution box keeps its state; UpdateData writes the field back to it.
  m_data.autoResolution = Checked(IDC_AUTO_RESOLUTION);
  UpdateData(false);
  OnDeskew();
  UpdateData(true);
  m_nResolution = BarValue(IDC_RESOLUTION_BAR);
  // Multiple has just been ticked from code, which does not run OnMultiple, so the page count is
  // disabled here.
  item(IDC_PAGES)->setEnabled(false);
  item(IDC_PAGES_SPIN)->setEnabled(false);
  OnOverrideGrey();
}

// Changes only the picture shown; the scanned pages are turned in OnScan or OnScanFeeder.
void CScanDlg::OnDeskew() {
  if (!m_bHavePreview) return;
  m_pPreview->ShowImage(ShownPreview(), true);
  m_pPreview->update();
}

void CScanDlg::OnCropping() {
  // The area is cleared first, so unticking Cropping, or finding no content, leaves the whole
  // paper to be scanned. An area dragged by hand is lost too.
  m_rcArea = {};
  const PaperSize& paper = m_paperSizes[size_t(std::clamp(Item<QComboBox>(IDC_PAPER_SIZE)->currentIndex(), 0, 2))];
  Rect content;
  if (m_bHavePreview && Checked(IDC_AUTO_CROP) && paper.width > 0 && paper.height > 0 &&
      m_pPreview->FindContentRect(&content))
    m_rcArea = content;
  m_pPreview->update();
}

void CScanDlg::OnInvert() {
  if (!m_bHavePreview) return;
  // This affects the preview alone. OnScan reads the check box and inverts the page itself.
  m_pPreview->m_bInverted = !m_pPreview->m_bInverted;
  m_pPreview->update();
}

void CScanDlg::OnOverrideGrey() {
  const bool on = Checked(IDC_OVERRIDE_GREY);
  item(IDC_THRESHOLD_BAR)->setEnabled(on);
  item(IDC_THRESHOLD_TEXT)->setEnabled(on);
}

void CScanDlg::OnMultiple() {
  UpdateData(true);
  const bool on = Checked(IDC_MULTIPLE);
  item(IDC_PAGES)->setEnabled(!on);
  item(IDC_PAGES_SPIN)->setEnabled(!on);
}

void CScanDlg::OnAutoResolution() {
  const bool automatic = Checked(IDC_AUTO_RESOLUTION);
  // An automatic value below 1 counts as none. m_nManualResolution is left alone, so it can come
  // back when the box is unticked and can be stored by StoreSettings.
  m_nResolution = automatic && m_nAutoResolution >= 1 ? m_nAutoResolution : m_nManualResolution;
  m_nResolution = std::clamp(m_nResolution, kMinScanResolution, kMaxScanResolution);
  Item<QScrollBar>(IDC_RESOLUTION_BAR)->setValue(m_nResolution);
  ShowValueTexts();
  item(IDC_RESOLUTION_BAR)->setEnabled(!automatic);
  item(IDC_RESOLUTION_TEXT)->setEnabled(!automatic);
}

void CScanDlg::OnHScroll(int id, int code, int thumb) {
  auto* bar = Item<QScrollBar>(id);
  if (!bar) return;
  // The value from before the action, so the steps below replace Qt's own and are not added to
  // them.
  int v = bar->value();
  int lo = kMinBrightness, hi = kMaxBrightness, page = kPercentPage;
  if (id == IDC_RESOLUTION_BAR) lo = kMinScanResolution, hi = kMaxScanResolution, page = kResolutionPage;
  if (id == IDC_THRESHOLD_BAR) lo = kMinThreshold, hi = kMaxThreshold, page = kThresholdPage;
  switch (code) {
    case kLineLeft:
    case kLeftEnd:
      v -= 1;
      break;
    case kLineRight:
    case kRightEnd:
      v += 1;
      break;
    case kPageLeft:
      // Page steps on the resolution land on multiples of 25: from 360 the division rounds up to
      // 375 and gives 350, and from 350 it gives 325.
      v = id == IDC_RESOLUTION_BAR ? (v + kResolutionPage - 1) / kResolutionPage * kResolutionPage - kResolutionPage
                                   : v - page;
      break;
    case kPageRight:
      // Upwards 360 goes to 375, and 350 also to 375.
      v = id == IDC_RESOLUTION_BAR ? (v / kResolutionPage + 1) * kResolutionPage : v + page;
      break;
    case kThumbPosition:
    case kThumbTrack:
      v = thumb;
      break;
    default:
      break;
  }
  v = std::clamp(v, lo, hi);
  // After the signal Qt sets the value from the slider position, so the position has to be
  // replaced as well or Qt's own step would win.
  bar->setSliderPosition(v);
  bar->setValue(v);
  if (id == IDC_RESOLUTION_BAR) m_nResolution = v;
  ShowValueTexts();
}

// ---- the scan area ----

QPoint CScanDlg::PreviewOrigin() const { return m_pPreview->Origin(); }

// Turns a widget point into thumbnail coordinates, first holding it inside the control: with the
// origin at (10, 20), the point (60, 100) becomes (50, 80). In the margin around the thumbnail the
// result can be negative or beyond its size; AreaToFrame limits that.
QPoint CScanDlg::BitmapPoint(QPoint point) const {
  const QPoint p(std::clamp(point.x(), m_rcPreview.left(), m_rcPreview.right()),
                 std::clamp(point.y(), m_rcPreview.top(), m_rcPreview.bottom()));
  return p - m_pPreview->Origin();
}

// Tells which edges of the area lie under the point, as a sum of 1 left, 2 top, 4 right and 8
// bottom; 0 is none.
int CScanDlg::AreaHitTest(QPoint point) const {
  if (m_rcArea.IsEmpty()) return 0;
  const QPoint p = point - m_pPreview->Origin();
  const int side = std::min(m_rcArea.Width(), m_rcArea.Height()) / 4 * 4;
  // On a small area the handles reach in a quarter of the shorter side: at 20 they reach 5, which
  // leaves the middle free for starting a new area.
  const int h = side > kHandleAreaSide ? kHandleHalf : std::min(m_rcArea.Width(), m_rcArea.Height()) / 4;
  const QRect client = m_rcPreview.translated(-m_pPreview->Origin());
  const Rect& a = m_rcArea;
  // Each band runs along one edge and past both its ends, so bands overlap at the corners. A point
  // at the top left corner lies in the first two and gives 1 + 2 = 3.
  const QRect bands[4] = {
      QRect(QPoint(a.left - h, a.top - h), QPoint(a.left + h, a.bottom + h)),
      QRect(QPoint(a.left - h, a.top - h), QPoint(a.right + h, a.top + h)),
      QRect(QPoint(a.right - h, a.top - h), QPoint(a.right + h, a.bottom + h)),
      QRect(QPoint(a.left - h, a.bottom - h), QPoint(a.right + h, a.bottom + h)),
  };
  int edges = 0;
  for (int i = 0; i < 4; ++i)
    if (bands[i].intersected(client).contains(p)) edges |= 1 << i;
  return edges;
}

// 3 and 12 are the top left and bottom right corners, 6 and 9 the top right and bottom left, hence
// the two diagonals. Other sums, such as one with opposite edges, get the cross.
Qt::CursorShape CScanDlg::CursorOfEdges(int edges) {
  switch (edges) {
    case 1:
    case 4:
      return Qt::SizeHorCursor;
    case 2:
    case 8:
      return Qt::SizeVerCursor;
    case 3:
    case 12:
      return Qt::SizeFDiagCursor;
    case 6:
    case 9:
      return Qt::SizeBDiagCursor;
    default:
      return Qt::CrossCursor;
  }
}

Rect CScanDlg::DraggedArea(QPoint point) const {
  // Only the edges being dragged follow the mouse. The result may have left beyond right or top
  // below bottom; OnPreviewButtonUp puts that in order.
  const QPoint p = BitmapPoint(point);
  Rect a = m_rcArea;
  // A new area grows from its corner by its right and bottom edges.
  const int edges = m_nDragEdges ? m_nDragEdges : 4 | 8;
  if (edges & 1) a.left = p.x();
  if (edges & 2) a.top = p.y();
  if (edges & 4) a.right = p.x();
  if (edges & 8) a.bottom = p.y();
  return a;
}

void CScanDlg::SetArea(const Rect& area) {
  m_rcArea = area;
  m_pPreview->update();
}

void CScanDlg::OnPreviewButtonDown(QPoint point) {
  // Dragging an area has to be allowed by the flag in the settings block, which has no control in
  // this dialog.
  if (!(m_pBlock[kScannerFlags] & kScanAreaSelection) || !m_bHavePreview || m_bDragging) return;
  m_nDragEdges = uint8_t(AreaHitTest(point));
  // A press away from the edges replaces the old area by one without size at the mouse.
  // m_nDragEdges stays 0, which DraggedArea takes as right and bottom.
  if (m_nDragEdges == 0) {
    const QPoint p = BitmapPoint(point);
    SetArea({p.x(), p.y(), p.x(), p.y()});
  }
  m_bDragging = true;
}

void CScanDlg::OnPreviewMouseMove(QPoint point, bool leftHeld) {
  m_bOverPreview = true;
  if (!(m_pBlock[kScannerFlags] & kScanAreaSelection) || !m_bHavePreview) return;
  // Without a drag in progress a move only updates the cursor, to show which edges a press would
  // take hold of.
  if (!m_bDragging || !leftHeld) {
    m_pPreview->setCursor(CursorOfEdges(AreaHitTest(point)));
    return;
  }
  const Rect a = DraggedArea(point);
  m_rcArea = a;
  // No repaint is asked for while the area is still without width or height.
  if (a.left != a.right && a.top != a.bottom) m_pPreview->update();
}

void CScanDlg::OnPreviewButtonUp(QPoint point) {
  if (!m_bDragging) return;
  Rect a = DraggedArea(point);
  // The sides are put in order only when the drag ends. Swapping them during it would make the
  // mouse carry on with the opposite edge.
  if (a.left > a.right) std::swap(a.left, a.right);
  if (a.top > a.bottom) std::swap(a.top, a.bottom);
  m_bDragging = false;
  SetArea(a);
}

}  // namespace vuvoze
