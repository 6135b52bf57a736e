/*
 * Shows a scrolling list of dealers, built from one constant table, with a clickable address for
 * each. The list panel turns the table into labelled group boxes once, in its constructor, and
 * gives each link a numeric id derived from its place in the table, so the order of the table
 * matters. The dialog puts that panel inside a smaller host widget and scrolls by moving the whole
 * panel upwards behind it. The scroll bar's value is the one record of the position: user input
 * and scripted scroll actions both go through it, and the panel is then placed from it. The scroll
 * range depends on the panel's height, so it is set when the dialog initialises, after the panel
 * has been built and sized.
 */
#include "app/dealers_dlg.h"

#include <QAbstractSlider>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/gui/hyperlink.h"

namespace vuvoze {
namespace {

// One row of the table. The strings are read without a null check, so a missing phone must be an
// empty string and not a null pointer.
struct Dealer {
  const char* group;    // the group box: the maker, the home country's dealers, a country abroad
  const char* name;
  const char* phone;    // empty: none
  const char* address;  // a web address, or a mail address (opened as "mailto:")
};

// The maker's direct sales first, then its dealers at home, then its distributors abroad by
// country; one link each, in the order of their control ids.
constexpr Dealer kDealers[] = {
    {"Orvanel", "Orvanel online store", "+1 555 0100", "https://store.orvanel.example"},
    {"Orvanel", "Sales by mail", "+1 555 0101", "sales@orvanel.example"},
    {"Orvanel", "Orvanel on the web", "", "https://www.orvanel.example"},
    {"Dealers in the United States", "Albany Music Supply", "+1 555 0200", "https://www.albany-music.example"},
    {"Dealers in the United States", "Boston Music Supply", "+1 555 0201", "https://www.boston-music.example"},
    {"Dealers in the United States", "Chicago Music Supply", "+1 555 0202", "https://www.chicago-music.example"},
    {"Dealers in the United States", "Denver Music Supply", "+1 555 0203", "https://www.denver-music.example"},
    {"Dealers in the United States", "Eugene Music Supply", "+1 555 0204", "eugenemusic@dealers.example"},
    {"Dealers in the United States", "Fresno Music Supply", "+1 555 0205", "https://www.fresno-music.example"},
    {"Dealers in the United States", "Houston Music Supply", "+1 555 0206", "https://www.houston-music.example"},
    {"Dealers in the United States", "Irvine Music Supply", "+1 555 0207", "https://www.irvine-music.example"},
    {"Dealers in the United States", "Jackson Music Supply", "+1 555 0208", "https://www.jackson-music.example"},
    {"Dealers in the United States", "Knoxville Music Supply", "+1 555 0209", "knoxvillemusic@dealers.example"},
    {"Dealers in the United States", "Lincoln Music Supply", "+1 555 0210", "https://www.lincoln-music.example"},
    {"Dealers in the United States", "Memphis Music Supply", "+1 555 0211", "https://www.memphis-music.example"},
    {"Dealers in the United States", "Nashville Music Supply", "+1 555 0212", "https://www.nashville-music.example"},
    {"Dealers in the United States", "Omaha Music Supply", "+1 555 0213", "https://www.omaha-music.example"},
    {"Dealers in the United States", "Phoenix Music Supply", "+1 555 0214", "phoenixmusic@dealers.example"},
    {"Dealers in the United States", "Raleigh Music Supply", "+1 555 0215", "https://www.raleigh-music.example"},
    {"Dealers in the United States", "Salem Music Supply", "+1 555 0216", "https://www.salem-music.example"},
    {"Dealers in the United States", "Tampa Music Supply", "+1 555 0217", "https://www.tampa-music.example"},
    {"Dealers in the United States", "Tucson Music Supply", "+1 555 0218", "https://www.tucson-music.example"},
    {"Dealers in the United States", "Utica Music Supply", "+1 555 0219", "uticamusic@dealers.example"},
    {"Dealers in the United States", "Vail Music Supply", "+1 555 0220", "https://www.vail-music.example"},
    {"Dealers in the United States", "Wichita Music Supply", "+1 555 0221", "https://www.wichita-music.example"},
    {"Dealers in the United States", "Yonkers Music Supply", "+1 555 0222", "https://www.yonkers-music.example"},
    {"Dealers in the United States", "Austin Music Supply", "+1 555 0223", "https://www.austin-music.example"},
    {"Argentina", "Buenos Aires Sheet Music", "+10 555 0300", "https://www.buenosaires-scores.example"},
    {"Australia", "Sydney Sheet Music", "+11 555 0301", "https://www.sydney-scores.example"},
    {"Austria", "Wien Sheet Music", "+12 555 0302", "https://www.wien-scores.example"},
    {"Belgium", "Gent Sheet Music", "+13 555 0303", "https://www.gent-scores.example"},
    {"Brazil", "Recife Sheet Music", "+14 555 0304", "https://www.recife-scores.example"},
    {"Canada", "Toronto Sheet Music", "+15 555 0305", "https://www.toronto-scores.example"},
    {"Denmark", "Aarhus Sheet Music", "+16 555 0306", "https://www.aarhus-scores.example"},
    {"Finland", "Turku Sheet Music", "+17 555 0307", "https://www.turku-scores.example"},
    {"France", "Lyon Sheet Music", "+18 555 0308", "https://www.lyon-scores.example"},
    {"Germany", "Leipzig Sheet Music", "+19 555 0309", "https://www.leipzig-scores.example"},
    {"Greece", "Patra Sheet Music", "+20 555 0310", "https://www.patra-scores.example"},
    {"Ireland", "Cork Sheet Music", "+21 555 0311", "https://www.cork-scores.example"},
    {"Italy", "Bologna Sheet Music", "+22 555 0312", "https://www.bologna-scores.example"},
    {"Japan", "Sendai Sheet Music", "+23 555 0313", "https://www.sendai-scores.example"},
    {"Korea", "Busan Sheet Music", "+24 555 0314", "https://www.busan-scores.example"},
    {"Mexico", "Puebla Sheet Music", "+25 555 0315", "https://www.puebla-scores.example"},
    {"Netherlands", "Utrecht Sheet Music", "+26 555 0316", "https://www.utrecht-scores.example"},
    {"New Zealand", "Dunedin Sheet Music", "+27 555 0317", "https://www.dunedin-scores.example"},
    {"Norway", "Bergen Sheet Music", "+28 555 0318", "https://www.bergen-scores.example"},
    {"Poland", "Krakow Sheet Music", "+29 555 0319", "https://www.krakow-scores.example"},
    {"Portugal", "Porto Sheet Music", "+30 555 0320", "https://www.porto-scores.example"},
    {"Spain", "Sevilla Sheet Music", "+31 555 0321", "https://www.sevilla-scores.example"},
    {"Sweden", "Uppsala Sheet Music", "+32 555 0322", "https://www.uppsala-scores.example"},
    {"Switzerland", "Bern Sheet Music", "+33 555 0323", "https://www.bern-scores.example"},
    {"United Kingdom", "York Sheet Music", "+34 555 0324", "https://www.york-scores.example"},
};
// Taken from the table itself, so the loop that builds the list follows whatever rows are there.
constexpr int kDealerCount = int(sizeof kDealers / sizeof kDealers[0]);
// The ids named in the message make 11 + 41 = 52. Adding or removing a row stops the build here, a
// reminder that ids after that row would shift as well.
static_assert(kDealerCount == 52, "one dealer for each link id 2000-2010, 2012-2052");

// The panel's width and the window's visible height, in pixels.
constexpr int kPanelWidth = 360, kHostHeight = 320;

// Turns a table index into a control id, stepping over the one id that no link uses. With the ids
// in the message above, index 10 gives 2010, index 11 would give 2011 and so becomes 2012, and the
// last index, 51, gives 2052.
int LinkId(int index) {
  const int id = CDealersList::kFirstLink + index;
  return id >= CDealersList::kUnusedId ? id + 1 : id;
}

}  // namespace

// Builds the widgets in a single pass over the table. Boxes, labels and links are owned by their
// Qt parents; m_links only keeps plain pointers to the links for lookup by id.
CDealersList::CDealersList(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  QGroupBox* box = nullptr;
  QVBoxLayout* boxLayout = nullptr;
  const char* group = nullptr;
  for (int i = 0; i < kDealerCount; ++i) {
    const Dealer& d = kDealers[i];
    // A new box starts whenever the group differs from the previous row's, so rows of one group
    // must stand together; a group split in the table would get two boxes with the same title. The
    // text is compared, not the pointer, because equal string literals need not share an address.
    if (!group || QLatin1String(group) != QLatin1String(d.group)) {
      group = d.group;
      box = new QGroupBox(QString::fromUtf8(group), this);
      boxLayout = new QVBoxLayout(box);
      layout->addWidget(box);
    }
    auto* name = new QLabel(QString::fromUtf8(d.name), box);
    name->setAlignment(Qt::AlignHCenter);
    boxLayout->addWidget(name);
    // Without a phone number no label is added, so no blank line appears in the box.
    if (*d.phone) {
      auto* phone = new QLabel(QString::fromUtf8(d.phone), box);
      phone->setAlignment(Qt::AlignHCenter);
      boxLayout->addWidget(phone);
    }
    const QString address = QString::fromUtf8(d.address);
    auto* link = new CHyperLink(address, box);
    // A mail address opens through its own text; a web address is given as the link.
    if (!address.contains('@')) link->SetLink(address);
    boxLayout->addWidget(link);
    m_links.emplace_back(LinkId(i), link);
  }
  // No layout manages this panel inside its host, so it has to take its own size. The full height
  // of the content is needed later, for the scroll range.
  setFixedWidth(kPanelWidth);
  resize(kPanelWidth, sizeHint().height());
}

// Linear search, ample for a list this short. An id that belongs to no link, the skipped one
// included, gives a null pointer, which the caller must expect.
CHyperLink* CDealersList::Link(int id) const {
  for (const auto& [linkId, link] : m_links)
    if (linkId == id) return link;
  return nullptr;
}

CDealersDlg::CDealersDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle(tr("Dealers and Distributors"));
  auto* note = new QPlainTextEdit(this);
  note->setReadOnly(true);
  AddItem(IDC_NOTE, note);
  m_pHost = new QWidget(this);
  // The host has a fixed size and no layout of its own: Qt clips the taller panel to it, and
  // nothing undoes the moves that scrolling makes.
  m_pHost->setFixedSize(kPanelWidth, kHostHeight);
  AddItem(IDC_HOST, m_pHost);
  m_pPanel = new CDealersList(m_pHost);
  m_pScroll = new QScrollBar(Qt::Vertical, this);
  m_pScroll->setSingleStep(kLineStep);
  m_pScroll->setPageStep(kPageStep);
  AddItem(IDC_SCROLL, m_pScroll);
  // Dragging, the wheel and the keys all change the bar's value, so this one connection covers
  // them.
  connect(m_pScroll, &QScrollBar::valueChanged, this, [this](int v) { PlacePanel(v); });

  auto* row = new QHBoxLayout;
  row->addWidget(m_pHost);
  row->addWidget(m_pScroll);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(row);
  AddOkCancelRow(layout);
}

bool CDealersDlg::OnInitDialog() {
  m_pPanel->show();
  item(IDC_NOTE)->hide();
  // The furthest position is the panel's height less one page step; the lower bound of 0 keeps the
  // range valid when the panel is shorter than that.
  m_pScroll->setRange(0, std::max(0, m_pPanel->height() - kPageStep));
  m_pScroll->setValue(0);
  // The bar signals only a change of value, so if it already stood at 0 the panel would not be
  // placed without this call.
  PlacePanel(0);
  return true;
}

// Applies a QAbstractSlider action from code. The thumb argument counts only for SliderMove;
// actions not listed, such as jumping to either end, leave the position alone.
void CDealersDlg::Scroll(int action, int thumb) {
  // The scroll bar keeps the position within its range.
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: m_pScroll->setValue(m_pScroll->value() - kLineStep); break;
    case QAbstractSlider::SliderSingleStepAdd: m_pScroll->setValue(m_pScroll->value() + kLineStep); break;
    case QAbstractSlider::SliderPageStepSub: m_pScroll->setValue(m_pScroll->value() - kPageStep); break;
    case QAbstractSlider::SliderPageStepAdd: m_pScroll->setValue(m_pScroll->value() + kPageStep); break;
    case QAbstractSlider::SliderMove: m_pScroll->setValue(thumb); break;
    default: return;
  }
  // Reads the value back instead of using the requested one, since the bar may have limited it: a
  // line up from 0 stays at 0.
  PlacePanel(m_pScroll->value());
}

// Scrolling down moves the panel up: position 100 puts it at y = -100, so its row 100 lies at the
// host's top edge.
void CDealersDlg::PlacePanel(int position) { m_pPanel->move(0, -position); }

}  // namespace vuvoze
