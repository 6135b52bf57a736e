/*
 * Shows the file details, size and resolution of one page in a choice of three units. The caller
 * sets a source and the file details first and then runs the dialog; OnInitDialog copies them into
 * the controls and picks the stored unit. From then on a click on a unit button runs FillValues,
 * which works the figures out anew from the source's bitmap header. The source is held as a bare
 * pointer, so the page must outlive the dialog. OnOK writes the chosen unit back through the
 * caller's byte.
 */
#include "imagewin/image_info_dlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "images/page_image.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

// Ids under which the controls are registered with AddItem and reached again by SetDlgItemText and
// Item. The two ids after IDC_UNIT_FIRST belong to the other unit buttons, so they must stay free.
constexpr int IDC_THUMB = 1119;
constexpr int IDC_TITLE = 1088;
constexpr int IDC_PAGE = 1089;
constexpr int IDC_TYPE = 1090;
constexpr int IDC_FOLDER = 1091;
constexpr int IDC_BITS = 1093;
constexpr int IDC_WIDTH = 1094;
constexpr int IDC_WIDTH_UNIT = 1095;
constexpr int IDC_HEIGHT = 1096;
constexpr int IDC_HEIGHT_UNIT = 1097;
constexpr int IDC_XRES = 1098;
constexpr int IDC_XRES_UNIT = 1099;
constexpr int IDC_YRES = 1100;
constexpr int IDC_YRES_UNIT = 1101;
constexpr int IDC_UNIT_FIRST = 1056;  // Pixel, Inch, Milimeter

constexpr uint32_t kIdsPixels = 24712;
constexpr uint32_t kIdsDpi = 24713;
constexpr uint32_t kIdsInches = 24714;
constexpr uint32_t kIdsMm = 24715;
constexpr uint32_t kIdsDpmm = 24716;
constexpr uint32_t kIdsCurrent = 24718;

constexpr double kMetresPerInch = 0.0254;
// Shown for a length that cannot be told because the page has no resolution.
const QString kNoValue = "-";

constexpr QSize kThumbSize(120, 160);

QString Str(uint32_t id) { return QString::fromStdString(LoadString(id)); }

// Rounds half up, as the dialog shows whole numbers.
long RoundHalfUp(double v) { return long(std::floor(v + 0.5)); }

// Makes an empty label and registers it under id, so that its text can be set later by id alone.
// The user can select the text with the mouse.
QLabel* Value(CDialog* dlg, int id) {
  auto* label = new QLabel(dlg);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  dlg->AddItem(id, label);
  return label;
}

}  // namespace

CImageInfoDlg::CImageInfoDlg(QWidget* parent, uint8_t* unitSetting)
    : CDialog(parent), m_thumb(new CPageThumbnail(this)), m_pUnitSetting(unitSetting) {
  setWindowTitle("Image Info");
  m_thumb->setFixedSize(kThumbSize);
  AddItem(IDC_THUMB, m_thumb);

  auto* grid = new QGridLayout;
  int row = 0;
  // Adds a caption and its value label as one grid row. A unitId of 0 means the value has no unit,
  // and the third column stays empty.
  auto addRow = [&](const char* caption, int id, int unitId) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(Value(this, id), row, 1);
    if (unitId) grid->addWidget(Value(this, unitId), row, 2);
    ++row;
  };
  addRow("Title:", IDC_TITLE, 0);
  addRow("Page:", IDC_PAGE, 0);
  addRow("Type:", IDC_TYPE, 0);
  addRow("Folder:", IDC_FOLDER, 0);
  addRow("Bits Per Pixel:", IDC_BITS, 0);
  addRow("Width:", IDC_WIDTH, IDC_WIDTH_UNIT);
  addRow("Height:", IDC_HEIGHT, IDC_HEIGHT_UNIT);
  addRow("Horizontal Resolution:", IDC_XRES, IDC_XRES_UNIT);
  addRow("Vertical Resolution:", IDC_YRES, IDC_YRES_UNIT);

  auto* units = new QGroupBox("Unit", this);
  auto* unitLayout = new QVBoxLayout(units);
  auto* group = new QButtonGroup(this);
  const char* names[] = {"Pixel", "Inch", "Milimeter"};
  // The loop index is the button's id in the group, its offset from IDC_UNIT_FIRST and its
  // ImageInfoUnit value at once, so the names must keep the order of that enum.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(names[i], units);
    unitLayout->addWidget(radio);
    group->addButton(radio, i);
    AddItem(IDC_UNIT_FIRST + i, radio);
  }
  QObject::connect(group, &QButtonGroup::idClicked, this, [this](int unit) { FillValues(unit); });

  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  AddItem(IDC_OK, ok);
  QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

  auto* top = new QHBoxLayout;
  top->addWidget(m_thumb, 0, Qt::AlignTop);
  top->addLayout(grid, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(units);
  side->addStretch(1);
  side->addWidget(ok);
  top->addLayout(side);
  setLayout(top);
}

void CImageInfoDlg::SetSourcePage(const CPageImage* page) {
  m_pSourcePage = page;
  m_pSourceImage = nullptr;
}

void CImageInfoDlg::SetSourceImage(const EngineImage* image) {
  m_pSourceImage = image;
  m_pSourcePage = nullptr;
}

void CImageInfoDlg::SetFileInfo(const std::string& path, uint32_t page) {
  const QString full = QString::fromStdString(path);
  // Only the last slash and the last dot split the path: "scans/page.v2.tif" gives folder "scans",
  // title "page.v2" and type "TIF". A name that starts with its only dot, such as ".tif", stays
  // whole and has no type.
  const qsizetype slash = full.lastIndexOf('/');
  if (slash > 0) {
    m_strFolder = full.left(slash);
    m_strTitle = full.mid(slash + 1);
  } else {
    m_strFolder.clear();
    m_strTitle = full;
  }
  const qsizetype dot = m_strTitle.lastIndexOf('.');
  if (dot > 0) {
    m_strType = m_strTitle.mid(dot + 1).toUpper();
    m_strTitle = m_strTitle.left(dot);
  } else {
    m_strType.clear();
  }
  m_nPage = page;
}

void CImageInfoDlg::SetPageImageFileInfo(const std::string& path, uint32_t page) {
  SetFileInfo(path, page);
  // Runs after SetFileInfo because it overwrites two of its results. The type and page number
  // stay: "page.tif" still shows "TIF".
  if (path.find('/') == std::string::npos) m_strFolder = m_strTitle = Str(kIdsCurrent);
}

int ShowPageImageInfo(const CPageImage& page, const std::string& path, uint32_t pageNumber, QWidget* parent,
                      uint8_t* unitSetting) {
  if (!page.m_pImage) return 0;
  CImageInfoDlg dlg(parent, unitSetting);
  // Source and file details must be in place before DoModal, since OnInitDialog reads them. The
  // result of DoModal is not looked at, so a cancelled dialog returns 1 as well.
  dlg.SetSourcePage(&page);
  dlg.SetPageImageFileInfo(path, pageNumber);
  dlg.DoModal();
  return 1;
}

// The page image goes first; the engine image is used only without one. FillValues makes sure that
// one of the two is set before it calls this.
BitmapInfoHeader CImageInfoDlg::SourceHeader() const {
  if (m_pSourcePage) return m_pSourcePage->GetBitmapInfo();
  return GetImageHeader(m_pSourceImage);
}

// Falls back to pixels when no button is checked, as when the dialog was opened without a source.
int CImageInfoDlg::CurrentUnit() const {
  for (int i = 0; i < 3; ++i)
    if (auto* r = Item<QRadioButton>(IDC_UNIT_FIRST + i); r && r->isChecked()) return i;
  return kInfoPixels;
}

void CImageInfoDlg::FillValues(int unit) {
  if (!m_pSourcePage && !m_pSourceImage) return;
  const BitmapInfoHeader h = SourceHeader();
  const double xppm = h.biXPelsPerMeter, yppm = h.biYPelsPerMeter;
  // The header counts pixels per metre: 11811 * 0.0254 = 299.9994, which rounds to 300 dpi.
  const long xdpi = RoundHalfUp(xppm * kMetresPerInch), ydpi = RoundHalfUp(yppm * kMetresPerInch);
  QString width, height, xres, yres, lengthUnit = Str(kIdsPixels), resUnit = Str(kIdsDpi);
  switch (unit) {
    case kInfoInches:
      // A page without a resolution has no length in inches.
      width = xdpi > 0 ? QString::asprintf("%.1f", double(h.biWidth) / double(xdpi)) : kNoValue;
      // Divides by the rounded dpi, so the length agrees with the resolution shown: 2480 pixels at
      // 300 dpi read "8.3". The test also keeps a zero out of the division.
      height = ydpi > 0 ? QString::asprintf("%.1f", double(h.biHeight) / double(ydpi)) : kNoValue;
      xres = QString::number(xdpi);
      yres = QString::number(ydpi);
      lengthUnit = Str(kIdsInches);
      break;
    case kInfoMillimetres:
      // Uses the unrounded pixels per metre: 2480 / 11811 * 1000 = 209.97, shown as 210.
      width = xppm > 0 ? QString::number(RoundHalfUp(h.biWidth / xppm * 1000.0)) : kNoValue;
      height = yppm > 0 ? QString::number(RoundHalfUp(h.biHeight / yppm * 1000.0)) : kNoValue;
      // Adding 500 before the whole-number division rounds to the nearest: 11811 gives 12 pixels
      // per millimetre. The sum is made in 64 bits so that a very large header value cannot
      // overflow.
      xres = QString::number((int64_t(h.biXPelsPerMeter) + 500) / 1000);
      yres = QString::number((int64_t(h.biYPelsPerMeter) + 500) / 1000);
      lengthUnit = Str(kIdsMm);
      resUnit = Str(kIdsDpmm);
      break;
    // Pixel lengths need no resolution, which is still shown in dpi here.
    default:
      width = QString::number(h.biWidth);
      height = QString::number(h.biHeight);
      xres = QString::number(xdpi);
      yres = QString::number(ydpi);
      break;
  }
  SetDlgItemText(IDC_WIDTH, width);
  SetDlgItemText(IDC_HEIGHT, height);
  SetDlgItemText(IDC_XRES, xres);
  SetDlgItemText(IDC_YRES, yres);
  SetDlgItemText(IDC_WIDTH_UNIT, lengthUnit);
  SetDlgItemText(IDC_HEIGHT_UNIT, lengthUnit);
  SetDlgItemText(IDC_XRES_UNIT, resUnit);
  SetDlgItemText(IDC_YRES_UNIT, resUnit);
  SetDlgItemText(IDC_BITS, QString::number(m_nBitsPerPixel ? m_nBitsPerPixel : h.biBitCount));
}

bool CImageInfoDlg::OnInitDialog() {
  SetDlgItemText(IDC_TITLE, m_strTitle);
  SetDlgItemText(IDC_PAGE, QString::number(m_nPage));
  SetDlgItemText(IDC_TYPE, m_strType);
  SetDlgItemText(IDC_FOLDER, m_strFolder);
  if (m_pSourcePage)
    m_thumb->SetPageImage(*m_pSourcePage, false);
  else if (m_pSourceImage)
    m_thumb->ShowEngineImage(m_pSourceImage);
  else
    return true;
  // The byte comes from stored settings, so a value outside the three units is taken as pixels.
  int unit = m_pUnitSetting ? int(*m_pUnitSetting) : int(kInfoPixels);
  if (unit < kInfoPixels || unit > kInfoMillimetres) unit = kInfoPixels;
  if (auto* r = Item<QRadioButton>(IDC_UNIT_FIRST + unit)) r->setChecked(true);
  // Needed because setChecked does not emit idClicked, so checking the button alone would leave
  // the figures blank.
  FillValues(unit);
  return true;
}

void CImageInfoDlg::OnOK() {
  // The unit is read from the buttons before the base class ends the dialog. A null setting means
  // that the choice is not kept.
  if (m_pUnitSetting) *m_pUnitSetting = uint8_t(CurrentUnit());
  CDialog::OnOK();
}

}  // namespace vuvoze
