/*
 * Lets the user edit five colours of a settings block through drop-down lists of swatches.
 * OnInitDialog reads the block into the lists, ChooseItem and Reset change only the lists and
 * m_selected, and OnOK writes the five colours back, so a cancelled dialog leaves the block as it
 * was. EntryOf ties a list's id to its place in the block for both reading and writing. Each list
 * keeps its colours as item data, with the last item reserved for the current or a custom colour.
 */
#include "dialogs/voice_color_dlg.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "platform/gfx/draw_context.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

constexpr int kItemHeight = 16;
// A swatch is the item's rectangle less these margins.
constexpr int kInsetX = 4, kInsetY = 2;
constexpr int kOtherTextX = 5;
constexpr const char* kOtherText = "Other...";

// Reads four bytes, lowest first, whatever the machine's byte order. Each byte is widened before
// its shift so that a high top byte cannot overflow a signed int.
uint32_t ReadRef(const uint8_t* b, int at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void WriteRef(uint8_t* b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The extra 1 comes off the bottom: an item 16 high gives a swatch 11 high, from 2 below its top
// to 3 above its bottom.
QRect SwatchRect(const QRect& item) { return item.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY - 1); }

// Items of the open list: a swatch, or "Other..." for the last item.
class CSwatchDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    // The last row is known by position alone, so no item may be added after it.
    if (index.row() == index.model()->rowCount() - 1) {
      p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      p->drawText(option.rect.adjusted(kOtherTextX, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, kOtherText);
    } else {
      p->fillRect(SwatchRect(option.rect), ColorFromRef(index.data(Qt::UserRole).toUInt()));
    }
    if (option.state & QStyle::State_HasFocus) {
      p->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
      // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
      // cut by 1 to stay inside the item.
      p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
  }
};

}  // namespace

CColorComboBox::CColorComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new CSwatchDelegate(this));
  for (uint32_t c : kStandard) addItem(QString(), c);
  // The last item starts black and takes its real colour from the first SelectColor.
  addItem(QString(), 0u);
  setMinimumHeight(kItemHeight + 2 * kInsetY + 4);
}

// An index out of range, such as -1 for no selection, gives 0, which is also the value of black.
uint32_t CColorComboBox::ItemColor(int index) const {
  return index >= 0 && index < count() ? itemData(index).toUInt() : 0;
}

// The last item is set first, so the search always finds a match. With 0x0000FF it stops at item
// 1; with 0x123456, which is not a standard colour, it reaches item 9.
int CColorComboBox::SelectColor(uint32_t colour) {
  setItemData(OtherIndex(), colour);
  int index = OtherIndex();
  for (int i = 0; i < count(); ++i)
    if (ItemColor(i) == colour) {
      index = i;
      break;
    }
  setCurrentIndex(index);
  return index;
}

// The closed field shows the selected colour as a swatch, the last item's too.
void CColorComboBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  p.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Painted after the control, whose own drawing would otherwise cover the swatch.
  p.fillRect(SwatchRect(field), ColorFromRef(SelectedColor()));
}

// Any dialogId other than kHiddenColorsDialog gives the voice colours. The first entry is worked
// out from m_nDialog, which is declared earlier and so is already set.
CVoiceColorDlg::CVoiceColorDlg(int dialogId, uint8_t* vezView, ColorChooser chooser, QWidget* parent)
    : CDialog(parent),
      m_nDialog(dialogId == kHiddenColorsDialog ? kHiddenColorsDialog : kVoiceColorsDialog),
      m_pBlock(vezView),
      m_chooser(std::move(chooser)),
      m_nFirstEntry(m_nDialog == kVoiceColorsDialog ? kVoiceColorFirstEntry : kHiddenNoteFirstEntry) {
  const bool voices = m_nDialog == kVoiceColorsDialog;
  setWindowTitle(voices ? "Define Voice Colors" : "Define Hidden Symbols Color");
  m_shiftCtrlHeld = [] {
    // Asks for the keys held at this moment, not those of the last event handled.
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    return (m & Qt::ShiftModifier) && (m & Qt::ControlModifier);
  };
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  const char* labels[5] = {"Voice &1", "Voice &2", "Voice &3", "Voice &4", voices ? "Voice &All" : "&General"};
  for (int i = 0; i < 5; ++i) {
    const int id = kColorListVoice1 + i;
    auto* list = new CColorComboBox(this);
    AddItem(id, list);
    form->addRow(labels[i], list);
    // The activated signal also comes when the current item is picked again, so "Other..." can
    // reopen the chooser. It does not come from setCurrentIndex, so SelectColor cannot call back
    // into ChooseItem.
    connect(list, &QComboBox::activated, this, [this, id](int index) { ChooseItem(id, index); });
  }
  layout->addLayout(form);
  auto* buttons = AddOkCancelRow(layout);
  auto* reset = buttons->addButton("&Reset", QDialogButtonBox::ResetRole);
  AddItem(kColorResetButton, reset);
  connect(reset, &QPushButton::clicked, this, [this] { Reset(m_shiftCtrlHeld && m_shiftCtrlHeld()); });
}

// In the voice dialog list 1138 is entry 17 + 2 = 19, at byte 80. The fifth list needs its own
// case: 17 + 4 = 21 would be the first hidden-note entry.
int CVoiceColorDlg::EntryOf(int id) const {
  if (id == kColorListFifth) return m_nDialog == kVoiceColorsDialog ? kVoiceAllEntry : kHiddenGeneralEntry;
  return m_nFirstEntry + (id - kColorListVoice1);
}

bool CVoiceColorDlg::OnInitDialog() {
  if (!m_pBlock) return false;
  for (int i = 0; i < 5; ++i) {
    const int id = kColorListVoice1 + i;
    List(id)->SelectColor(ReadRef(m_pBlock, ColorEntryByte(EntryOf(id))));
    m_selected[size_t(i)] = List(id)->SelectedColor();
  }
  return true;
}

// The list has already moved to the picked item when this runs, so the earlier colour must come
// from m_selected. The id must be one of the five list ids, as it also indexes that array.
void CVoiceColorDlg::ChooseItem(int id, int index) {
  CColorComboBox* list = List(id);
  if (!list) return;
  uint32_t& before = m_selected[size_t(id - kColorListVoice1)];
  uint32_t colour = list->ItemColor(index);
  if (index == list->OtherIndex()) {
    // A missing chooser counts as a cancel; SelectColor then moves the list back from "Other..."
    // to the item of the earlier colour.
    const std::optional<uint32_t> chosen = m_chooser ? m_chooser(before) : std::nullopt;
    // The mask clears the top byte, so a chosen colour can match a standard one.
    colour = chosen ? *chosen & 0xFFFFFF : before;
  }
  list->SelectColor(colour);
  before = colour;
}

void CVoiceColorDlg::Reset(bool shiftCtrl) {
  const uint8_t* factory = DefaultVezViewSettings();
  // SelectColor stores every colour it selects in the last item too, so this is normally the first
  // list's current colour.
  const uint32_t held = List(kColorListVoice1)->ItemColor(List(kColorListVoice1)->OtherIndex());
  for (int i = 0; i < 5; ++i) {
    const int id = kColorListVoice1 + i;
    const uint32_t colour = shiftCtrl ? held : ReadRef(factory, ColorEntryByte(EntryOf(id)));
    List(id)->SelectColor(colour);
    // Kept in step by hand, because SelectColor does not run ChooseItem; a later cancel would
    // otherwise bring back the colour from before the reset.
    m_selected[size_t(i)] = colour;
  }
}

void CVoiceColorDlg::OnOK() {
  for (int i = 0; i < 5; ++i) {
    const int id = kColorListVoice1 + i;
    WriteRef(m_pBlock, ColorEntryByte(EntryOf(id)), List(id)->SelectedColor());
  }
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
