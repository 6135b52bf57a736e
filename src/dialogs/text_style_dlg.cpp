/*
 * Lets the user edit, add, delete, save and load text styles on a working copy, so the caller's
 * style list changes only when the main dialog closes with OK. Two parallel vectors carry the
 * state: the working styles, and for each the index it had in the caller's list, or -1 if it is
 * new. List rows are sorted by name, so each item stores its working index, and everything that
 * inserts or erases has to keep vectors, items and current index in step. Font, name and library
 * choices go through replaceable functions, whose defaults open the smaller dialogs here.
 * Deletions are reported to the caller as original indexes rather than carried out.
 */
#include "dialogs/text_style_dlg.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "dialogs/score_dialogs_qt.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

constexpr int kBuiltInStyles = 5;  // the first five styles can be neither deleted nor saved
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kExampleWidth = 360, kExampleHeight = 90;
constexpr int kStyleNameEdit = 1152;
constexpr int kLibraryList = 2034;
constexpr int kLibraryRemove = 2012;
// One short of the name bytes; both the limit of the name edit and the cut in OnAddStyle use it.
constexpr size_t kMaxStyleName = size_t(kTextStyleNameBytes) - 1;

QString Decode(const std::string& s) { return FromWindows1252(s.data(), int(s.size())); }
std::string Encode(const QString& s) { return s.toLatin1().toStdString(); }
// A colour is stored with red in the lowest byte, then green, then blue: red 255, green 128, blue
// 0 is 0x0080FF. RefOf packs the same order.
QColor ColourOf(uint32_t ref) { return QColor(int(ref & 0xFF), int(ref >> 8 & 0xFF), int(ref >> 16 & 0xFF)); }
uint32_t RefOf(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

LogFont FontOf(const TextStyle& style) { return ReadLogFont(style.m_aFont.data()); }
void SetFont(TextStyle* style, const LogFont& font) { WriteLogFont(font, style->m_aFont.data()); }

// Decoding to Unicode first lets accented letters fold as well: the bytes 0xC4 and 0xE4 (capital
// and small a umlaut) count as the same name.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return Decode(a).compare(Decode(b), Qt::CaseInsensitive) == 0;
}

// The example pane shows the dialog's picture.
class CExamplePane : public QWidget {
 public:
  // Keeps a reference, not a copy, so whatever DrawExample paints into the dialog's image appears
  // at the next update. The image is drawn unscaled, so the fixed size here must match the size
  // the dialog gives it.
  CExamplePane(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {
    setFixedSize(kExampleWidth, kExampleHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_image); }

 private:
  const QImage& m_image;
};

// A font dialog with effects: the font dialog of the platform and a colour button.
bool ChooseFontAndColour(QWidget* parent, LogFont* font, uint32_t* colour) {
  // Nothing is written to font or colour until the dialog is accepted, so a cancel leaves the
  // caller's values untouched.
  QDialog dlg(parent);
  dlg.setWindowTitle("Font");
  auto* layout = new QVBoxLayout(&dlg);
  auto* fonts = new QFontDialog(MakeFont(*font), &dlg);
  // QFontDialog is a window of its own by default; the Widget flag embeds it in this layout, and
  // NoButtons leaves OK and Cancel to the box below.
  fonts->setWindowFlags(Qt::Widget);
  fonts->setOptions(QFontDialog::NoButtons);
  layout->addWidget(fonts);
  QColor chosen = ColourOf(*colour);
  auto* colourButton = new QPushButton("&Colour...", &dlg);
  QObject::connect(colourButton, &QPushButton::clicked, &dlg, [&] {
    // A cancelled colour choice returns no value and keeps the colour chosen so far.
    if (const std::optional<uint32_t> c = ScoreDialogs().ChooseColor(RefOf(chosen))) chosen = ColourOf(*c);
  });
  layout->addWidget(colourButton);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted) return false;
  const QFont f = fonts->currentFont();
  // The style's other fields (width, character set ...) stay as they were.
  const QByteArray face = f.family().toLatin1().left(kLogFontFaceBytes - 1);
  // The copy below brings no terminator and may be shorter than the old name, so the field is
  // zeroed first.
  std::memset(font->m_szFaceName, 0, sizeof font->m_szFaceName);
  std::memcpy(font->m_szFaceName, face.constData(), size_t(face.size()));
  // A negative height means character height rather than cell height. A font sized in points has a
  // pixelSize of -1 and is converted from tenths of a point, rounded: 10.5 points gives 105.
  font->m_nHeight = -(f.pixelSize() > 0 ? f.pixelSize() : PointTenthsToPixels(int(f.pointSizeF() * 10 + 0.5)));
  font->m_nWeight = f.weight();
  font->m_bItalic = f.italic() ? 1 : 0;
  font->m_bUnderline = f.underline() ? 1 : 0;
  font->m_bStrikeOut = f.strikeOut() ? 1 : 0;
  *colour = RefOf(chosen);
  return true;
}

}  // namespace

// OnModifyStyle, OnAddStyle and OnLoadStyles ask through these functions. Each returns false on
// cancel and then leaves its result argument unwritten.
TextStyleQuestions DefaultTextStyleQuestions() {
  TextStyleQuestions ask;
  ask.chooseFont = ChooseFontAndColour;
  ask.askName = [](QWidget* parent, std::string* name) {
    CStyleNameDlg dlg(*name, parent);
    if (dlg.DoModal() != IDC_OK) return false;
    *name = dlg.m_strName;
    return true;
  };
  ask.chooseFromLibrary = [](QWidget* parent, CTextStyleLib& file, CTextStyleLib* chosen) {
    CTextStylesLibDialog dlg(file, parent);
    if (dlg.DoModal() != IDC_OK) return false;
    *chosen = dlg.m_chosen;
    return true;
  };
  return ask;
}

// ---- the Text style dialog ------------------------------------------------------------------

CTextStyleDlg::CTextStyleDlg(CTextStyleLib& styles, const std::string& example, int current, bool lyricMode,
                             QWidget* parent)
    : CDialog(parent), m_styles(styles), m_example(example), m_bLyricMode(lyricMode) {
  setWindowTitle("Text style");
  // m_work and m_origin run in parallel: entry i of m_origin tells which style of the caller's
  // list entry i of m_work came from.
  for (int i = 0; i < styles.Count(); ++i) {
    m_work.push_back(*styles.Get(i));
    m_origin.push_back(i);
  }
  m_nCurrent = current >= 0 && current < WorkingCount() ? current : kStyleDefault;

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* list = new QListWidget(this);
  // Sorting separates row numbers from working indexes, so the index has to be read from the item,
  // never taken from the row.
  list->setSortingEnabled(true);
  AddItem(kTextStyleList, list);
  left->addWidget(list);
  m_image = QImage(kExampleWidth, kExampleHeight, QImage::Format_RGB32);
  auto* pane = new CExamplePane(m_image, this);
  AddItem(kStyleExample, pane);
  left->addWidget(pane);
  layout->addLayout(left);
  auto* right = new QVBoxLayout;
  const struct {
    int id;
    const char* label;
    void (CTextStyleDlg::*handler)();
  } buttons[] = {{kAddStyle, "&Add style...", &CTextStyleDlg::OnAddStyle},
                 {kModifyStyle, "&Modify style...", &CTextStyleDlg::OnModifyStyle},
                 {kDeleteStyle, "&Delete style", &CTextStyleDlg::OnDeleteStyle},
                 {kSaveStyle, "&Save Style...", &CTextStyleDlg::OnSaveStyle},
                 {kLoadStyles, "&Load Styles...", &CTextStyleDlg::OnLoadStyles}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.label, this);
    button->setAutoDefault(false);
    AddItem(b.id, button);
    right->addWidget(button);
    // The handler is captured by value because the buttons array is gone once the constructor
    // returns.
    QObject::connect(button, &QPushButton::clicked, this, [this, h = b.handler] { (this->*h)(); });
  }
  right->addStretch();
  AddOkCancelRow(right);
  layout->addLayout(right);

  for (int i = 0; i < WorkingCount(); ++i) AddListItem(i);
  SelectItemOf(m_nCurrent);
  QObject::connect(list, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
  // In lyric mode the style stays the one passed in; it can still be modified, and library styles
  // can still be loaded.
  if (m_bLyricMode)
    for (int id : {kTextStyleList, kAddStyle, kDeleteStyle}) item(id)->setEnabled(false);
  DrawExample();
}

const TextStyle* CTextStyleDlg::WorkingStyle(int i) const {
  return i >= 0 && i < WorkingCount() ? &m_work[size_t(i)] : nullptr;
}

// The values are indexes into the list as it was at opening, not into m_work, whose entries move
// down with each deletion.
std::vector<int> CTextStyleDlg::DeletedStyles() const {
  // Highest first, so that removing one does not move the others.
  std::vector<int> deleted = m_deleted;
  std::sort(deleted.rbegin(), deleted.rend());
  return deleted;
}

void CTextStyleDlg::AddListItem(int working) {
  auto* entry = new QListWidgetItem(Decode(m_work[size_t(working)].m_strName));
  entry->setData(Qt::UserRole, working);
  Item<QListWidget>(kTextStyleList)->addItem(entry);
}

// Selects without a signal, so OnSelectionChanged does not run: callers set m_nCurrent and redraw
// themselves. If no item carries the index, the selection stays as it was.
void CTextStyleDlg::SelectItemOf(int working) {
  auto* list = Item<QListWidget>(kTextStyleList);
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->data(Qt::UserRole).toInt() == working) {
      const QSignalBlocker quiet(list);
      list->setCurrentRow(row);
      return;
    }
}

int CTextStyleDlg::SelectedStyle() const {
  const QListWidgetItem* selected = Item<QListWidget>(kTextStyleList)->currentItem();
  return selected ? selected->data(Qt::UserRole).toInt() : -1;
}

// Besides painting, this sets the Delete and Save buttons for the current style, so it must follow
// each change of m_nCurrent. It needs m_nCurrent to be a valid index into m_work.
void CTextStyleDlg::DrawExample() {
  const bool own = m_nCurrent >= kBuiltInStyles;
  // Lyric mode is tested again here, as this call would otherwise enable the button the
  // constructor disabled.
  item(kDeleteStyle)->setEnabled(own && !m_bLyricMode);
  item(kSaveStyle)->setEnabled(own);
  const TextStyle& style = m_work[size_t(m_nCurrent)];
  m_image.fill(ColourOf(kWhite));
  QPainter painter(&m_image);
  painter.setFont(MakeFont(FontOf(style)));  // as the style is, unscaled
  painter.setPen(ColourOf(style.m_dwColor));
  // Without an example text the style shows its own name.
  const QString text = Decode(m_example.empty() ? style.m_strName : m_example);
  painter.drawText(m_image.rect(), Qt::AlignLeft | Qt::AlignTop, text);
  painter.end();
  item(kStyleExample)->update();
}

void CTextStyleDlg::OnSelectionChanged() {
  const int selected = SelectedStyle();
  if (selected < 0) return;
  m_nCurrent = selected;
  DrawExample();
}

// Changes the working copy only; the caller's list gets the new font and colour in OnOK.
void CTextStyleDlg::OnModifyStyle() {
  TextStyle& style = m_work[size_t(m_nCurrent)];
  LogFont font = FontOf(style);
  uint32_t colour = style.m_dwColor;
  if (!m_ask.chooseFont(this, &font, &colour)) return;
  SetFont(&style, font);
  style.m_dwColor = colour;
  DrawExample();
}

// The current style serves as the model: the font chooser starts from its font and colour. A
// cancel in either question abandons the whole addition.
void CTextStyleDlg::OnAddStyle() {
  const TextStyle& model = m_work[size_t(m_nCurrent)];
  LogFont font = FontOf(model);
  uint32_t colour = model.m_dwColor;
  if (!m_ask.chooseFont(this, &font, &colour)) return;
  std::string name;
  // Asks again while the name is empty or already used in any case. The name is kept between
  // rounds, so the name dialog reopens with the last entry.
  for (;;) {
    if (!m_ask.askName(this, &name)) return;
    const bool taken = std::any_of(m_work.begin(), m_work.end(),
                                   [&](const TextStyle& s) { return SameNameIgnoringCase(s.m_strName, name); });
    if (!name.empty() && !taken) break;
  }
  // The copy is taken before push_back, which may move the elements of m_work and leave model
  // dangling. It also carries over the fields the choosers do not set.
  TextStyle added = model;
  added.m_strName = name.substr(0, kMaxStyleName);
  SetFont(&added, font);
  added.m_dwColor = colour;
  m_work.push_back(added);
  // -1 marks a style the caller's list does not have: OnOK adds it, and deleting it reports
  // nothing.
  m_origin.push_back(-1);
  AddListItem(WorkingCount() - 1);
  if (!m_bLyricMode) SelectItemOf(WorkingCount() - 1);
  const int selected = SelectedStyle();
  if (selected >= 0) m_nCurrent = selected;
  DrawExample();
}

void CTextStyleDlg::OnDeleteStyle() {
  const std::string name = m_work[size_t(m_nCurrent)].m_strName;
  if (m_nCurrent < kBuiltInStyles) {
    MessageBoxId(kStrCannotDeleteStandardStyle, kMbOk | kMbIconWarning, 0, name);
    return;
  }
  // This message only informs; the deletion goes ahead once it is closed.
  MessageBoxId(kStrStyleTextsTakeDefault, kMbOk | kMbIconWarning, 0, name);
  const int removed = m_nCurrent;
  if (m_origin[size_t(removed)] >= 0) m_deleted.push_back(m_origin[size_t(removed)]);
  m_work.erase(m_work.begin() + removed);
  m_origin.erase(m_origin.begin() + removed);
  auto* list = Item<QListWidget>(kTextStyleList);
  int row = list->currentRow();
  {
    // Taking the item out changes the current row while the remaining items still hold old
    // indexes. Signals stay blocked until the renumbering is done, or OnSelectionChanged would
    // pick up a stale index.
    const QSignalBlocker quiet(list);
    delete list->takeItem(row);
    // Styles behind the erased one moved down by one in m_work, so their items follow: after
    // removing 6, the item holding 7 holds 6.
    for (int r = 0; r < list->count(); ++r) {
      const int data = list->item(r)->data(Qt::UserRole).toInt();
      if (data > removed) list->item(r)->setData(Qt::UserRole, data - 1);
    }
    // The selection goes to the item that took the deleted one's row, or to the last row if the
    // bottom one was deleted.
    if (row >= list->count()) row = list->count() - 1;
    list->setCurrentRow(row);
  }
  m_nCurrent = std::max(SelectedStyle(), 0);
  DrawExample();
}

void CTextStyleDlg::OnSaveStyle() {
  if (m_nCurrent < kBuiltInStyles) return;
  const TextStyle& style = m_work[size_t(m_nCurrent)];
  CTextStyleLibFile file(m_libraryFile);  // written back when it goes, also after No
  // An entry of the same name is replaced only after a Yes; a No leaves without the closing
  // message.
  const int at = file.FindByName(style.m_strName);
  if (at < 0) {
    file.Add(style);
  } else if (MessageBoxId(kStrStyleExistsInLibrary, kMbYesNo | kMbIconQuestion, kStrStyleExistsCaption,
                          style.m_strName) == kIdYes) {
    file.Set(at, style);
  } else {
    return;
  }
  MessageBoxId(kStrStyleAddedToLibrary, kMbOk, 0, style.m_strName);
}

void CTextStyleDlg::OnLoadStyles() {
  CTextStyleLibFile file(m_libraryFile);  // written back when it goes: removals stay removed
  CTextStyleLib chosen;
  chosen.Truncate(0);
  if (m_ask.chooseFromLibrary(this, file, &chosen)) {
    for (int i = 0; i < chosen.Count(); ++i) {
      const TextStyle& style = *chosen.Get(i);
      // Compared with TextStylesEqual, not by the name test of OnAddStyle. As m_work grows inside
      // the loop, a style chosen twice is added once.
      const bool present =
          std::any_of(m_work.begin(), m_work.end(), [&](const TextStyle& s) { return TextStylesEqual(s, style); });
      if (present) continue;
      m_work.push_back(style);
      m_origin.push_back(-1);
      AddListItem(WorkingCount() - 1);
    }
  }
  // The new items sort in among the others; the style chosen stays chosen.
  SelectItemOf(m_nCurrent);
  DrawExample();
}

// Styles go back to the index they came from, and new ones are added. Deleted styles remain in
// m_styles; the caller learns of them through DeletedStyles.
void CTextStyleDlg::OnOK() {
  for (int i = 0; i < WorkingCount(); ++i) {
    if (m_origin[size_t(i)] >= 0)
      m_styles.Set(m_origin[size_t(i)], m_work[size_t(i)]);
    else
      m_styles.Add(m_work[size_t(i)]);
  }
  EndDialog(IDC_OK);
}

// ---- Style name -------------------------------------------------------------------------------

CStyleNameDlg::CStyleNameDlg(const std::string& name, QWidget* parent) : CDialog(parent), m_strName(name) {
  setWindowTitle("Style name");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please enter the name of the new style:", this));
  auto* edit = new QLineEdit(Decode(name), this);
  edit->setMaxLength(int(kMaxStyleName));
  AddItem(kStyleNameEdit, edit);
  layout->addWidget(edit);
  AddOkCancelRow(layout);
}

// Accepts any text, even none; the loop in OnAddStyle does the checking.
void CStyleNameDlg::OnOK() {
  m_strName = Encode(GetDlgItemText(kStyleNameEdit));
  EndDialog(IDC_OK);
}

// ---- Text Style Library -----------------------------------------------------------------------

CTextStylesLibDialog::CTextStylesLibDialog(CTextStyleLib& file, QWidget* parent) : CDialog(parent), m_file(file) {
  setWindowTitle("Text Style Library");
  m_chosen.Truncate(0);
  m_removed.Truncate(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel("Select text styles, that you want to add to active VEZ document and click 'OK'.", this));
  auto* list = new QListWidget(this);
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  list->setSortingEnabled(true);
  AddItem(kLibraryList, list);
  layout->addWidget(list);
  auto* remove = new QPushButton("&Remove", this);
  remove->setAutoDefault(false);
  AddItem(kLibraryRemove, remove);
  layout->addWidget(remove);
  QObject::connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
  AddOkCancelRow(layout);
  FillList();
}

// Rebuilds the whole list so that the stored indexes match m_file again after a removal. This also
// clears the selection.
void CTextStylesLibDialog::FillList() {
  auto* list = Item<QListWidget>(kLibraryList);
  list->clear();
  for (int i = 0; i < m_file.Count(); ++i) {
    auto* entry = new QListWidgetItem(Decode(m_file.Get(i)->m_strName));
    entry->setData(Qt::UserRole, i);
    list->addItem(entry);
  }
}

// Indexes are gathered and sorted before the first call of f, since selectedItems promises no
// order; f therefore sees the styles in file order.
template <class F>
void CTextStylesLibDialog::ForEachSelected(F f) const {
  // Each item carries its style's index, so styles of one name (in any case) stay apart.
  std::vector<int> selected;
  for (const QListWidgetItem* entry : Item<QListWidget>(kLibraryList)->selectedItems())
    selected.push_back(entry->data(Qt::UserRole).toInt());
  std::sort(selected.begin(), selected.end());
  for (int i : selected) f(i);
}

// Takes the styles out of m_file at once but keeps copies in m_removed for OnCancel. With 1 and 3
// selected, 3 goes first; removing 1 first would shift the other to 2.
void CTextStylesLibDialog::OnRemove() {
  std::vector<int> indices;
  ForEachSelected([&](int i) {
    indices.push_back(i);
    m_removed.Add(*m_file.Get(i));  // in the file's order
  });
  // From the highest index down, so that each removal leaves the others where they are.
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) m_file.Remove(*it);
  FillList();
}

// Hands over only the selected styles; earlier removals stand.
void CTextStylesLibDialog::OnOK() {
  ForEachSelected([&](int i) { m_chosen.Add(*m_file.Get(i)); });
  EndDialog(IDC_OK);
}

// Undoes the removals through Add, which takes no index, so former positions are not asked for.
// Emptying m_removed keeps them from being added twice.
void CTextStylesLibDialog::OnCancel() {
  for (int i = 0; i < m_removed.Count(); ++i) m_file.Add(*m_removed.Get(i));
  m_removed.Truncate(0);
  EndDialog(IDC_CANCEL);
}

// ---- the installed dialog ---------------------------------------------------------------------

bool CQtTextStyleDialog::Run(CTextStyleLib& styles, const char* example, int* style, std::vector<int>* deleted) {
  // A null example becomes an empty text, for which DrawExample shows the style name. The style
  // and deleted results are written only after OK.
  CTextStyleDlg dlg(styles, example ? example : "", *style, false, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  *style = dlg.Current();
  *deleted = dlg.DeletedStyles();
  return true;
}

}  // namespace vuvoze
