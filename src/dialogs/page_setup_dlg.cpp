/*
 * Edits a page's size and margins in a working copy, m_fmt, which reaches the caller's data only
 * on OK. Typed lengths, spin steps, list choices and lines dragged in the preview change that
 * copy, pass through ClampPageFormat and are then shown again in the controls and the preview.
 * Lengths are stored in units of m_nResolution per inch, while the spins count tenths of an inch.
 * A writing flag and blocked signals keep these refreshes from being taken for input. With a score
 * context, the page buttons move the score's edit row and reload the copy from the page reached.
 */
#include "dialogs/page_setup_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "store/store.h"
#include "structure/page_setup.h"

namespace vuvoze {
namespace {

constexpr int kPreview = 1091, kPrintBlack = 1196;
// The six ids must stay consecutive with the two sizes first, because loops run from width to
// bottom and the spin ranges are chosen by comparing ids.
constexpr int kEditWidth = 1152, kEditHeight = 1153, kEditLeft = 1154, kEditRight = 1155, kEditTop = 1156,
              kEditBottom = 1157;
// The width edit 1152 has the spin 1168 and the bottom edit 1157 has 1173, clear of the other ids
// here.
constexpr int kSpinOffset = 16;  // each edit's spin
constexpr int kListScope = 1136, kListPaper = 1137, kListOrientation = 1138, kListIndent = 1139;
constexpr int kButtonForward = 3, kButtonBack = 4, kButtonRestore = 5;
// Sizes run from 4.0 to 16.0 inches on the spins, margins from 0.0 to 16.0.
constexpr int kMinSizeTenths = 40, kMaxTenths = 160, kMinMarginTenths = 0;
// The least room, in tenths of an inch, that two opposite margins leave the music on the page.
constexpr int kMinContentTenths = 10;
constexpr uint32_t kStrFieldNumber = 65388;  // "please enter a number between %1 and %2."
constexpr double kPreviewFill = 0.95;
constexpr int kShadowOffset = 4;

// The list position plus 1 is the paper type in m_nSetup1, so the order is part of the data.
const char* const kPaperItems[] = {"Letter (8.5 \u00d7 11 in.)", "A4 (210 \u00d7 297 mm)", "Legal (8.5 \u00d7 14 in.)",
                                   "Custom"};
// Position plus 1 is the orientation in m_nSetup2.
const char* const kOrientationItems[] = {"Portrait", "Landscape"};
// The position itself is stored: 0 asks for no change and n stands for n - 1 inches, so 3 means 2
// inches.
const char* const kIndentItems[] = {"Do not change", "0 inches", "1 inches", "2 inches",
                                    "3 inches",      "4 inches", "5 inches", "6 inches"};
const char* const kScopeItems[] = {"Score", "Part", "Page"};

// A spin button whose steps the dialog takes: the spin shows a position, the dialog decides.
class CStepSpin : public QSpinBox {
 public:
  CStepSpin(CPageSetupDlg& dlg, int id, QWidget* parent) : QSpinBox(parent), m_dlg(dlg), m_nId(id) {}
  // The base class is not called, so the spin moves only when the dialog accepts the step and
  // shows the resulting length.
  void stepBy(int steps) override { m_dlg.OnSpinStep(m_nId, steps); }

 private:
  CPageSetupDlg& m_dlg;
  int m_nId;
};

// The preview forwards the mouse to its dialog.
class CDragPreview : public CPageLayoutPreview {
 public:
  // Without tracking, moves arrive only while a button is down, and the cursor could not change
  // over a margin line.
  CDragPreview(CPageSetupDlg& dlg, QWidget* parent) : CPageLayoutPreview(parent), m_dlg(dlg) { setMouseTracking(true); }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    m_dlg.OnPreviewMouseMove(e->position().toPoint(), e->buttons() & Qt::LeftButton);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_dlg.OnPreviewPress(e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_dlg.OnPreviewRelease(rect().contains(e->position().toPoint()));
  }
  void leaveEvent(QEvent*) override {
    // The point (-1, -1) lies outside the preview, so the dialog drops the hit and the cursor.
    // While the left button is held this is skipped, so that a drag survives leaving the preview.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) m_dlg.OnPreviewMouseMove(QPoint(-1, -1), false);
  }

 private:
  CPageSetupDlg& m_dlg;
};

// A hit is a set of bits, and two of them together mean a crossing of lines, which gets the
// diagonal cursor of that corner. Any other set, such as none, gets the arrow.
Qt::CursorShape CursorFor(int hit) {
  switch (hit) {
    case kHitBottom:
    case kHitTop:
      return Qt::SizeVerCursor;
    case kHitRight:
    case kHitLeft:
      return Qt::SizeHorCursor;
    case kHitBottom | kHitRight:
    case kHitTop | kHitLeft:
      return Qt::SizeFDiagCursor;
    case kHitTop | kHitRight:
    case kHitBottom | kHitLeft:
      return Qt::SizeBDiagCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

// ---- preview ----------------------------------------------------------------------------

CPageLayoutPreview::CPageLayoutPreview(QWidget* parent) : QWidget(parent) { setMinimumSize(160, 200); }

void CPageLayoutPreview::SetLayout(int width, int height, const Rect& margins, bool shaded) {
  m_nWidth = width;
  m_nHeight = height;
  m_margins = margins;
  m_bShaded = shaded;
  update();
}

// Uses the smaller of the two ratios so the whole page fits, then centres it. A page of 850 by
// 1100 in 160 by 200 pixels has the ratios 0.188 and 0.182; 0.95 of the smaller is 0.173, so the
// page is 146 pixels wide and starts at x = 7.
QRect CPageLayoutPreview::GetPageRect(const QRect& client, double* scale) const {
  // Stays 0 for a page without a size, which gives an empty rectangle; ClientToPage tests for it
  // before dividing.
  double s = 0.0;
  if (m_nWidth > 0 && m_nHeight > 0)
    s = kPreviewFill * std::min(double(client.width()) / m_nWidth, double(client.height()) / m_nHeight);
  if (scale) *scale = s;
  const int w = int(m_nWidth * s), h = int(m_nHeight * s);
  return QRect(client.left() + (client.width() - w) / 2, client.top() + (client.height() - h) / 2, w, h);
}

// The inverse of the drawing scale. The result is not limited to the page: a point left of it or
// above it gives negative coordinates.
QPoint CPageLayoutPreview::ClientToPage(const QPoint& p) const {
  double scale = 0.0;
  const QRect page = GetPageRect(rect(), &scale);
  if (scale <= 0.0) return {};
  return QPoint(int((p.x() - page.left()) / scale), int((p.y() - page.top()) / scale));
}

void CPageLayoutPreview::paintEvent(QPaintEvent*) {
  // Drawn whole into an image first, so that a drag repaints without flicker.
  QImage image(size(), QImage::Format_RGB32);
  QPainter painter(&image);
  const QPalette& pal = palette();
  const QColor shadow = pal.color(QPalette::Dark);
  painter.fillRect(image.rect(), m_bShaded ? pal.color(QPalette::Button) : pal.color(QPalette::Window));
  double scale = 0.0;
  const QRect page = GetPageRect(rect(), &scale);
  // Painted before the page, which then covers all of it but a strip along the right and bottom
  // edges.
  if (m_bShaded) painter.fillRect(page.translated(kShadowOffset, kShadowOffset), shadow);
  painter.fillRect(page, Qt::white);
  painter.setPen(Qt::black);
  // A one-pixel outline reaches one pixel beyond the given width and height, so the rectangle is
  // shrunk to keep it on the page.
  painter.drawRect(page.adjusted(0, 0, -1, -1));
  painter.setPen(shadow);
  // Margins larger than the page would put their lines outside it; these hold them at its edges.
  auto keepX = [&](int x) { return std::clamp(x, page.left(), page.right()); };
  auto keepY = [&](int y) { return std::clamp(y, page.top(), page.bottom()); };
  const int left = keepX(page.left() + int(scale * m_margins.left));
  const int right = keepX(page.right() - int(scale * m_margins.right));
  const int top = keepY(page.top() + int(scale * m_margins.top));
  const int bottom = keepY(page.bottom() - int(scale * m_margins.bottom));
  painter.drawLine(left, page.top(), left, page.bottom());
  painter.drawLine(right, page.top(), right, page.bottom());
  painter.drawLine(page.left(), top, page.right(), top);
  painter.drawLine(page.left(), bottom, page.right(), bottom);
  painter.end();
  QPainter(this).drawImage(0, 0, image);
}

// ---- dialog -----------------------------------------------------------------------------

CPageSetupDlg::CPageSetupDlg(PageSetupData& data, QWidget* parent) : CDialog(parent), m_data(data) {
  setWindowTitle("Page Setup");
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  layout->addLayout(left);

  auto* lists = new QFormLayout;
  auto addList = [&](int id, const char* label, auto& items) {
    auto* list = new QComboBox(this);
    for (const char* item : items) list->addItem(QString::fromUtf8(item));
    lists->addRow(label, list);
    AddItem(id, list);
    return list;
  };
  auto* paper = addList(kListPaper, "&Type of Page:", kPaperItems);
  auto* orientation = addList(kListOrientation, "&Orientation:", kOrientationItems);
  left->addLayout(lists);

  auto* lengths = new QGridLayout;
  const struct {
    int id;
    const char* label;
    int row, column;
  } kLengths[] = {{kEditWidth, "Page &Width:", 0, 0}, {kEditHeight, "Page &Height:", 0, 1},
                  {kEditLeft, "&Left Margin:", 1, 0}, {kEditRight, "&Right Margin:", 1, 1},
                  {kEditTop, "To&p Margin:", 2, 0},   {kEditBottom, "&Bottom Margin:", 2, 1}};
  for (const auto& l : kLengths) {
    auto* cell = new QFormLayout;
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    auto* spin = new CStepSpin(*this, l.id + kSpinOffset, row);
    // As wide as it is high, the spin has room for little more than its arrows; the edit beside it
    // shows the length.
    spin->setFixedWidth(spin->sizeHint().height());
    h->addWidget(edit);
    h->addWidget(spin);
    cell->addRow(l.label, row);
    lengths->addLayout(cell, l.row, l.column);
    AddItem(l.id, edit);
    AddItem(l.id + kSpinOffset, spin);
    const int id = l.id;
    // textChanged also fires when the dialog writes the text itself, which is why OnEditChanged
    // tests m_bWriting.
    QObject::connect(edit, &QLineEdit::textChanged, this, [this, id] { OnEditChanged(id); });
  }
  left->addLayout(lengths);

  auto* more = new QFormLayout;
  auto* indent = new QComboBox(this);
  for (const char* item : kIndentItems) indent->addItem(item);
  more->addRow("&First System Indent:", indent);
  AddItem(kListIndent, indent);
  auto* scope = new QComboBox(this);
  for (const char* item : kScopeItems) scope->addItem(item);
  more->addRow("&Scope:", scope);
  AddItem(kListScope, scope);
  left->addLayout(more);
  auto* black = new QCheckBox("Print in &Black", this);
  AddItem(kPrintBlack, black);
  left->addWidget(black);

  auto* right = new QVBoxLayout;
  layout->addLayout(right);
  m_pPreview = new CDragPreview(*this, this);
  AddItem(kPreview, m_pPreview);
  right->addWidget(m_pPreview, 1);
  auto* nav = new QHBoxLayout;
  auto* back = new QPushButton("Page &Back", this);
  auto* forward = new QPushButton("Page &Forward", this);
  nav->addWidget(back);
  nav->addWidget(forward);
  AddItem(kButtonBack, back);
  AddItem(kButtonForward, forward);
  right->addLayout(nav);
  auto* restore = new QPushButton("R&estore Original Settings", this);
  AddItem(kButtonRestore, restore);
  right->addWidget(restore);
  AddOkCancelRow(right);

  // activated fires only for a choice by the user, so setting the lists in LoadWorkingCopy does
  // not apply a paper type or orientation again.
  QObject::connect(paper, &QComboBox::activated, this, [this](int i) { OnPaperType(i); });
  QObject::connect(orientation, &QComboBox::activated, this, [this](int i) { OnOrientation(i); });
  QObject::connect(back, &QPushButton::clicked, this, [this] { OnPageBack(); });
  QObject::connect(forward, &QPushButton::clicked, this, [this] { OnPageForward(); });
  QObject::connect(restore, &QPushButton::clicked, this, [this] { OnRestore(); });

  // Initial state.
  black->setChecked(m_data.m_bPrintBlack);
  // A negative scope means there is none to choose. The list is disabled at its first entry, and
  // OK then hands back 0 rather than the negative value.
  if (m_data.m_nScope < 0) {
    scope->setEnabled(false);
    m_data.m_nScope = 0;
  }
  scope->setCurrentIndex(std::clamp(m_data.m_nScope, 0, scope->count() - 1));
  indent->setCurrentIndex(std::clamp(m_data.m_nIndent, 0, indent->count() - 1));
  // Without a score there are no pages to step through. The hidden black box still holds the
  // caller's setting, so OK returns it unchanged.
  const bool navigable = m_data.m_pContext != nullptr;
  back->setVisible(navigable);
  forward->setVisible(navigable);
  black->setVisible(navigable);
  // Needs every edit, spin, list and the preview to exist, so it comes after all of them are
  // built.
  LoadWorkingCopy();
  UpdateNavigation();
}

// Returns a reference into the working copy, so callers both read and assign through it. Any id
// not listed ends up at the bottom margin, so only the six edit ids may be passed.
int16_t& CPageSetupDlg::Length(int editId) {
  switch (editId) {
    case kEditWidth:
      return m_fmt.m_nWidth;
    case kEditHeight:
      return m_fmt.m_nHeight;
    case kEditLeft:
      return m_fmt.m_nMarginLeft;
    case kEditRight:
      return m_fmt.m_nMarginRight;
    case kEditTop:
      return m_fmt.m_nMarginTop;
    default:
      return m_fmt.m_nMarginBottom;
  }
}

void CPageSetupDlg::ShowLength(int editId) {
  const double inches = m_fmt.m_nResolution > 0 ? double(Length(editId)) / m_fmt.m_nResolution : 0.0;
  // The text is rounded to a tenth, and reading it back would change the length: 827 at a
  // resolution of 100 shows as 8.3 and would return as 830.
  m_bWriting = true;
  SetDlgItemText(editId, QString::asprintf("%.1f", inches));
  m_bWriting = false;
  if (auto* spin = Item<QSpinBox>(editId + kSpinOffset)) {
    const QSignalBlocker quiet(spin);
    spin->setValue(int(std::lround(inches * 10)));
  }
}

void CPageSetupDlg::ShowAll() {
  for (int id = kEditWidth; id <= kEditBottom; ++id) ShowLength(id);
}

// Used at the start, by Restore and after a page move. It discards the working copy, so edits not
// yet confirmed are lost.
void CPageSetupDlg::LoadWorkingCopy() {
  m_fmt = m_data.m_fmtInitial;
  for (int id = kEditWidth; id <= kEditBottom; ++id) {
    auto* spin = Item<QSpinBox>(id + kSpinOffset);
    const QSignalBlocker quiet(spin);
    // Set before ShowAll, since a new spin box ends at 99 and would cut a height of 11 inches, 110
    // tenths, short.
    spin->setRange(id <= kEditHeight ? kMinSizeTenths : kMinMarginTenths, kMaxTenths);
  }
  ShowAll();
  // The type is found from the format's measures and replaces the stored one, so the list agrees
  // with the size shown.
  m_fmt.m_nSetup1 = int16_t(DetectPaperType(m_fmt));
  Item<QComboBox>(kListPaper)->setCurrentIndex(m_fmt.m_nSetup1 - 1);
  // A valid stored orientation is kept even if the shape disagrees. Otherwise the shape decides,
  // and a square page counts as portrait.
  if (m_fmt.m_nSetup2 != kPortrait && m_fmt.m_nSetup2 != kLandscape)
    m_fmt.m_nSetup2 = int16_t(m_fmt.m_nWidth > m_fmt.m_nHeight ? kLandscape : kPortrait);
  Item<QComboBox>(kListOrientation)->setCurrentIndex(m_fmt.m_nSetup2 - 1);
  UpdatePreview();
  EnableCustomSize();
}

void CPageSetupDlg::UpdatePreview() {
  m_pPreview->SetLayout(m_fmt.m_nWidth, m_fmt.m_nHeight,
                        Rect{m_fmt.m_nMarginLeft, m_fmt.m_nMarginTop, m_fmt.m_nMarginRight, m_fmt.m_nMarginBottom},
                        true);
}

void CPageSetupDlg::EnableCustomSize() {
  const bool custom = m_fmt.m_nSetup1 == kPaperCustom;
  for (int id : {kEditWidth, kEditHeight, kEditWidth + kSpinOffset, kEditHeight + kSpinOffset})
    item(id)->setEnabled(custom);
}

void CPageSetupDlg::AfterChange(bool resized) {
  // Comes before the clamping, so that whatever it does to the margins is held to the limits too.
  if (resized && m_data.m_bKeepContent) KeepContentAfterResize(m_fmt, m_data.m_fmtInitial);
  ClampPageFormat(m_fmt);
  ShowAll();
  UpdatePreview();
}

void CPageSetupDlg::OnPaperType(int index) {
  ApplyPaperType(m_fmt, index + 1);
  AfterChange(true);
  // Needs the new type in m_nSetup1: the size edits and their spins are open for Custom only.
  EnableCustomSize();
}

void CPageSetupDlg::OnOrientation(int index) {
  // Must be set first, because ApplyOrientation is given nothing but the format.
  m_fmt.m_nSetup2 = int16_t(index + 1);
  ApplyOrientation(m_fmt);
  AfterChange(true);
}

void CPageSetupDlg::OnEditChanged(int id) {
  if (m_bWriting) return;
  bool ok = false;
  const double inches = GetDlgItemText(id).trimmed().toDouble(&ok);
  // Text that is no number, such as an emptied edit, leaves the last good length in place.
  if (!ok) return;
  // Limited before the cast, because a double beyond the int16_t range has no defined conversion.
  // At a resolution of 100, 8.5 becomes 850, while 400 would be 40000 and is held at 32767.
  Length(id) = int16_t(std::clamp(inches * m_fmt.m_nResolution, -32768.0, 32767.0));
  // Only what the clamping changed is shown again: the edit keeps what is being typed.
  int16_t typed[kEditBottom - kEditWidth + 1];
  for (int other = kEditWidth; other <= kEditBottom; ++other) typed[other - kEditWidth] = Length(other);
  ClampPageFormat(m_fmt);
  // The edit being typed in is rewritten as well if its own length was clamped.
  for (int other = kEditWidth; other <= kEditBottom; ++other)
    if (Length(other) != typed[other - kEditWidth]) ShowLength(other);
  if (auto* spin = Item<QSpinBox>(id + kSpinOffset)) {
    const QSignalBlocker quiet(spin);
    // The divisor is at least 1, so a zero resolution cannot divide by zero.
    spin->setValue(int(std::lround(double(Length(id)) * 10 / std::max<int>(1, m_fmt.m_nResolution))));
  }
  UpdatePreview();
}

void CPageSetupDlg::OnSpinStep(int spinId, int step) {
  const int id = spinId - kSpinOffset;
  auto* spin = Item<QSpinBox>(spinId);
  if (!spin) return;
  // Counts from the spin's rounded position, so a step lands on a whole tenth: 827 at a resolution
  // of 100 stands at 83, and one step up gives 84 and the length 840.
  const int position = spin->value() + step;
  // A step past the end is ignored, not shortened to reach it.
  if (position < spin->minimum() || position > spin->maximum()) return;
  Length(id) = int16_t(position * m_fmt.m_nResolution / 10);
  ClampPageFormat(m_fmt);
  // Only a new size or left margin calls for adjusting the rest against the initial format. The
  // second clamping covers what these calls change.
  if (m_data.m_bKeepContent) {
    if (id == kEditWidth || id == kEditHeight) KeepContentAfterResize(m_fmt, m_data.m_fmtInitial);
    if (id == kEditLeft) KeepContentAfterLeftMargin(m_fmt, m_data.m_fmtInitial);
    ClampPageFormat(m_fmt);
  }
  ShowAll();
  UpdatePreview();
}

// Returns to the format of the page last loaded, not of the first one shown. Scope, indent and the
// black box stay as they are.
void CPageSetupDlg::OnRestore() { LoadWorkingCopy(); }

void CPageSetupDlg::OnPreviewMouseMove(const QPoint& p, bool button) {
  const bool inside = m_pPreview->rect().contains(p);
  // A move without a captured line only looks for the line under the pointer, even with the button
  // held, so a press on empty paper never starts a drag on the way.
  if (!button || !m_bCaptured) {
    m_bCaptured = false;
    const QPoint at = m_pPreview->ClientToPage(p);
    m_nHit = inside ? HitMarginLines(m_fmt, at.x(), at.y()) : 0;
    m_pPreview->setCursor(CursorFor(m_nHit));
    return;
  }
  // Outside the preview the lines stay put but the capture remains, so the drag goes on when the
  // pointer returns.
  if (!inside) return;
  const QPoint at = m_pPreview->ClientToPage(p);
  // m_nHit keeps the lines found at the press, so crossing another line does not switch the drag
  // to it.
  DragMarginLines(m_fmt, m_nHit, at.x(), at.y());
  ClampPageFormat(m_fmt);
  ShowAll();
  UpdatePreview();
}

void CPageSetupDlg::OnPreviewPress(const QPoint& p) {
  // Passing false forces the hit test at the press point and ends any earlier capture; the drag
  // then starts only if a line was hit.
  OnPreviewMouseMove(p, false);
  m_bCaptured = m_nHit != 0;
}

void CPageSetupDlg::OnPreviewRelease(bool inside) {
  m_bCaptured = false;
  // After a release inside, the hit and cursor still suit the pointer's place, so they are left
  // for the next move to renew.
  if (!inside) {
    m_nHit = 0;
    m_pPreview->setCursor(Qt::ArrowCursor);
  }
}

// ---- stepping through the score's pages ---------------------------------------------------

void CPageSetupDlg::UpdateNavigation() {
  CScoreContext* context = m_data.m_pContext;
  if (!context) return;
  ScoreHeader* h = context->GetScore();
  const int part = GetPartIndex(h, kEditRow), page = GetPageIndex(h, kEditRow);
  // Off only where nothing lies before: the first page of the first part.
  item(kButtonBack)->setEnabled(part > 0 || page > 0);
  // A negative part index means the row stands in no part, and then there is no next page to go
  // to.
  item(kButtonForward)->setEnabled(part >= 0 && (part < GetPartCount(h) - 1 || page < GetPageCount(h, kEditRow) - 1));
}

void CPageSetupDlg::OnPageBack() {
  CScoreContext* context = m_data.m_pContext;
  if (!context) return;
  ScoreHeader* h = context->GetScore();
  const int part = GetPartIndex(h, kEditRow), page = GetPageIndex(h, kEditRow);
  if (part < 0 || (part == 0 && page <= 0)) return;
  SetLevelSelection(h, kDepthPage, false);
  if (page > 0) {
    LeavePage(h, kEditRow);
    GoToPage(h, kEditRow, page - 1);
  } else {
    // From a part's first page the way back leads to the last page of the part before: if that has
    // 3 pages, to index 2. Its pages can be counted only once the row stands in it, so GoToPart
    // comes first.
    LeaveToHeader(h, kEditRow);
    GoToPart(h, kEditRow, part - 1);
    GoToPage(h, kEditRow, std::max(0, GetPageCount(h, kEditRow) - 1));
  }
  // Going back ends at the last staff of the last system, going forward at the first of the first.
  // Without a system no staff is tried.
  if (GoToSystem(h, kEditRow, std::max(0, GetSystemCount(h, kEditRow) - 1)))
    GoToStaff(h, kEditRow, std::max(0, GetStaffCount(h, kEditRow) - 1));
  // What was not confirmed with OK goes with the move.
  if (const PageFormat* f = context->GetPageFormat(kEditRow)) m_data.m_fmtInitial = *f;
  LoadWorkingCopy();
  UpdateNavigation();
}

void CPageSetupDlg::OnPageForward() {
  CScoreContext* context = m_data.m_pContext;
  if (!context) return;
  ScoreHeader* h = context->GetScore();
  const int part = GetPartIndex(h, kEditRow), page = GetPageIndex(h, kEditRow);
  if (part < 0) return;
  const bool lastPage = page >= GetPageCount(h, kEditRow) - 1;
  // Tested before anything is left, so the row stays where it is at the end of the score.
  if (lastPage && part >= GetPartCount(h) - 1) return;
  SetLevelSelection(h, kDepthPage, false);
  if (!lastPage) {
    LeavePage(h, kEditRow);
    GoToPage(h, kEditRow, page + 1);
  } else {
    LeaveToHeader(h, kEditRow);
    GoToPart(h, kEditRow, part + 1);
    GoToPage(h, kEditRow, 0);
  }
  if (GoToSystem(h, kEditRow, 0)) GoToStaff(h, kEditRow, 0);
  // The page reached becomes the base for Restore and for keeping the content. If it yields no
  // format, the previous base is loaded again.
  if (const PageFormat* f = context->GetPageFormat(kEditRow)) m_data.m_fmtInitial = *f;
  LoadWorkingCopy();
  UpdateNavigation();
}

bool CPageSetupDlg::CheckMargins() {
  const int res = std::max<int>(1, m_fmt.m_nResolution);
  // The pairs of opposite margins; of a pair that leaves the music too little room, the
  // larger margin is refused, with the range it may take beside the other.
  struct Pair {
    int first, second;
    int16_t size;
  };
  for (const Pair& pair : {Pair{kEditLeft, kEditRight, m_fmt.m_nWidth}, Pair{kEditTop, kEditBottom, m_fmt.m_nHeight}}) {
    const int a = Length(pair.first), b = Length(pair.second);
    // The most both margins may take together: a width of 850 at a resolution of 100 leaves 850 -
    // 100 = 750.
    const int room = pair.size - kMinContentTenths * res / 10;
    const bool aTooLarge = a > kMaxTenths * res / 10, bTooLarge = b > kMaxTenths * res / 10;
    if (a + b <= room && !aTooLarge && !bTooLarge) continue;
    // A margin over 16 inches is blamed before one that is merely the larger; the first of the
    // pair is blamed when both are too large or equal.
    const bool blameFirst = aTooLarge || (!bTooLarge && a >= b);
    const int other = blameFirst ? b : a;
    // The largest margin in tenths of an inch, rounded down.
    const int most = std::clamp((room - other) * 10 / res, 0, kMaxTenths);
    return RefuseField(blameFirst ? pair.first : pair.second,
                       FormatString(kStrFieldNumber, {QString::number(kMinMarginTenths / 10.0, 'f', 1).toStdString(),
                                                      QString::number(most / 10.0, 'f', 1).toStdString()}));
  }
  return true;
}

void CPageSetupDlg::OnOK() {
  // Margins that leave the music no room on the page are refused, with their range.
  if (!CheckMargins()) return;
  m_data.m_bPrintBlack = Item<QCheckBox>(kPrintBlack)->isChecked();
  m_data.m_fmtInitial = m_fmt;
  // Scope and indent go out as plain list positions, in the order of the item tables above.
  m_data.m_nScope = Item<QComboBox>(kListScope)->currentIndex();
  m_data.m_nIndent = Item<QComboBox>(kListIndent)->currentIndex();
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
