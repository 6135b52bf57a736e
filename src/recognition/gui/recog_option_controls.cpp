/*
 * Builds a set of check boxes and drop-down lists inside a dialog and moves their state to and
 * from a settings block. The controls are registered in the dialog under their ids and looked up
 * again by id, so CreateRecogOptionControls has to run before the functions that load, store,
 * enable or show them. State passes through a RecogOptionControls value, which LoadRecogOptions
 * fills from the block and StoreRecogOptions writes back to it.
 */
#include "recognition/gui/recog_option_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/gui/dialog.h"
#include "recognition/driver/recog_options.h"

namespace vuvoze {

namespace {

struct CheckControl {
  int id;
  const char* label;
};
// The order here decides the place in the grid, two boxes to a row. Jazz Fonts comes last, so
// hiding it leaves no gap between the others.
constexpr CheckControl kChecks[] = {
    {IDC_TEXT, "&Text"},
    {IDC_TRIPLETS, "Tri&plets"},
    {IDC_ENDINGS, "&Endings"},
    {IDC_HYMNAL_FONTS, "&Hymnal Fonts"},
    {IDC_PEDALS, "&Pedals"},
    {IDC_BOWINGS, "&Bowings"},
    {IDC_IMPLIED, "&Implied"},
    {IDC_LYRICS, "Lyrics Under Last Staff of Systems"},
    {IDC_HEAVY_BEAMS, "Heavy &beams"},
    {IDC_JAZZ_FONTS, "&Jazz Fonts"},
};

QComboBox* List(CDialog* dlg, int id, std::initializer_list<const char*> entries) {
  auto* box = new QComboBox(dlg);
  for (const char* e : entries) box->addItem(e);
  dlg->AddItem(id, box);
  return box;
}

bool Checked(CDialog* dlg, int id) { return dlg->Item<QCheckBox>(id)->isChecked(); }
void Check(CDialog* dlg, int id, bool on) { dlg->Item<QCheckBox>(id)->setChecked(on); }
int Selection(CDialog* dlg, int id) { return dlg->Item<QComboBox>(id)->currentIndex(); }
// An index outside the list clears the selection instead of picking a wrong entry. For example,
// index 7 in the four-entry language list becomes -1, and a later store then keeps the language
// byte already in the block.
void Select(CDialog* dlg, int id, int index) {
  QComboBox* box = dlg->Item<QComboBox>(id);
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// Every control that ShowOptionControls shows or hides besides the Fretboard Strings choice.
constexpr int kShownWithOptions[] = {IDC_TEXT,
                                     IDC_TRIPLETS,
                                     IDC_ENDINGS,
                                     IDC_HYMNAL_FONTS,
                                     IDC_PEDALS,
                                     IDC_BOWINGS,
                                     IDC_IMPLIED,
                                     IDC_LYRICS,
                                     IDC_JOIN_OFFSET_LIST,
                                     IDC_LANGUAGE_LIST,
                                     IDC_PART_LINKING_LIST,
                                     IDC_HEAVY_BEAMS,
                                     IDC_JOIN_OFFSET_LABEL,
                                     IDC_PART_LINKING_LABEL};

}  // namespace

QWidget* CreateRecogOptionControls(CDialog* dlg) {
  auto* box = new QWidget(dlg);
  auto* grid = new QGridLayout(box);
  int row = 0;
  for (const CheckControl& c : kChecks) {
    auto* check = new QCheckBox(c.label, box);
    dlg->AddItem(c.id, check);
    // While the boxes are placed, row counts boxes rather than grid rows: box 2 (Endings) goes to
    // grid row 1, column 0, and box 3 to row 1, column 1.
    grid->addWidget(check, row / 2, row % 2);
    ++row;
  }
  // ShowOptionControls does not list this box, so showing the options again leaves it hidden.
  QCheckBox* jazz = dlg->Item<QCheckBox>(IDC_JAZZ_FONTS);
  jazz->setEnabled(false);
  jazz->hide();
  // Turns the box count into the next free grid row, rounding up so that an odd last box keeps its
  // row: 10 boxes give (10 + 1) / 2 = 5, below rows 0 to 4.
  row = (row + 1) / 2;
  auto addList = [&](int labelId, const char* label, QComboBox* list) {
    auto* text = new QLabel(label, box);
    if (labelId) dlg->AddItem(labelId, text);
    grid->addWidget(text, row, 0);
    grid->addWidget(list, row, 1);
    ++row;
  };
  addList(0, "Text language", List(dlg, IDC_LANGUAGE_LIST, {"Any language", "English", "French", "Dutch"}));
  addList(IDC_JOIN_OFFSET_LABEL, "Join Offset Voices",
          List(dlg, IDC_JOIN_OFFSET_LIST,
               {"Never", "Within 1/8 of a notehead", "Within 1/4 of a notehead", "Within 1/2 of a notehead",
                "Within 3/4 of a notehead"}));
  addList(IDC_PART_LINKING_LABEL, "Part Linking",
          List(dlg, IDC_PART_LINKING_LIST, {"Add new parts to top", "Add new parts to bottom"}));
  auto* fret = new QComboBox(dlg);
  for (const char* e : kFretboardEntries) fret->addItem(e);
  dlg->AddItem(IDC_FRETBOARD_LIST, fret);
  addList(IDC_FRETBOARD_LABEL, "Fretboard Strings", fret);
  // Qt emits clicked for the user's action but not for setChecked, so loading the options does not
  // trigger this; UpdateOptionEnables has to be called separately after a load.
  for (int id : {IDC_TEXT, IDC_TRIPLETS})
    QObject::connect(dlg->Item<QCheckBox>(id), &QCheckBox::clicked, dlg, [dlg] { UpdateOptionEnables(dlg); });
  return box;
}

QDialogButtonBox* CreateBeginButtons(CDialog* dlg) {
  auto* buttons = new QDialogButtonBox(dlg);
  QPushButton* ok = buttons->addButton("&Begin Recognition", QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  ok->setDefault(true);
  dlg->AddItem(IDC_OK, ok);
  dlg->AddItem(IDC_CANCEL, cancel);
  // The dialog's accept and reject are its OK and Cancel.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  return buttons;
}

void ExchangeRecogOptions(CDialog* dlg, bool store, uint8_t* block) {
  RecogOptionControls c;
  if (!store) {
    // Heavy Beams goes the other way from the rest: the box's present state is handed to
    // LoadRecogOptions, and the box itself is not set afterwards.
    c.heavyBeams = Checked(dlg, IDC_HEAVY_BEAMS);
    c = LoadRecogOptions(block, c);
    Check(dlg, IDC_ENDINGS, c.endings);
    Select(dlg, IDC_JOIN_OFFSET_LIST, c.joinOffsetVoices);
    Select(dlg, IDC_LANGUAGE_LIST, c.language);
    Check(dlg, IDC_TEXT, c.text);
    Check(dlg, IDC_TRIPLETS, c.triplets);
    Check(dlg, IDC_HYMNAL_FONTS, c.hymnalFonts);
    Check(dlg, IDC_PEDALS, c.pedals);
    Check(dlg, IDC_BOWINGS, c.bowings);
    Select(dlg, IDC_PART_LINKING_LIST, c.partLinking);
    Check(dlg, IDC_IMPLIED, c.implied);
    Check(dlg, IDC_LYRICS, c.lyrics);
    // Loading only ever hides the fretboard list; making it visible again is left to
    // ShowOptionControls.
    if (c.fretboardShown) {
      Select(dlg, IDC_FRETBOARD_LIST, c.fretboardEntry);
    } else {
      dlg->item(IDC_FRETBOARD_LIST)->hide();
      dlg->item(IDC_FRETBOARD_LABEL)->hide();
    }
    return;
  }
  c.endings = Checked(dlg, IDC_ENDINGS);
  c.joinOffsetVoices = Selection(dlg, IDC_JOIN_OFFSET_LIST);
  c.language = Selection(dlg, IDC_LANGUAGE_LIST);
  c.text = Checked(dlg, IDC_TEXT);
  c.lyrics = Checked(dlg, IDC_LYRICS);
  c.triplets = Checked(dlg, IDC_TRIPLETS);
  c.implied = Checked(dlg, IDC_IMPLIED);
  c.hymnalFonts = Checked(dlg, IDC_HYMNAL_FONTS);
  c.heavyBeams = Checked(dlg, IDC_HEAVY_BEAMS);
  c.pedals = Checked(dlg, IDC_PEDALS);
  c.bowings = Checked(dlg, IDC_BOWINGS);
  c.partLinking = Selection(dlg, IDC_PART_LINKING_LIST);
  // Taken from the block rather than from the list's visibility, because ShowOptionControls also
  // hides the list when the block does hold a number of strings.
  c.fretboardShown = block[kRecogFretboardStrings] != 0;
  c.fretboardEntry = Selection(dlg, IDC_FRETBOARD_LIST);
  // A list without a selection keeps what the block held.
  if (c.joinOffsetVoices < 0) c.joinOffsetVoices = block[kRecogJoinOffsetVoices];
  if (c.language < 0) c.language = block[kRecogTextLanguage];
  if (c.partLinking < 0) c.partLinking = block[kRecogPartLinking];
  StoreRecogOptions(c, block);
}

// Disabling a control does not change its value: Lyrics stays checked while Text is off, and
// ExchangeRecogOptions still reads it as checked.
void UpdateOptionEnables(CDialog* dlg) {
  const bool triplets = Checked(dlg, IDC_TRIPLETS), text = Checked(dlg, IDC_TEXT);
  dlg->item(IDC_IMPLIED)->setEnabled(triplets);
  dlg->item(IDC_LYRICS)->setEnabled(text);
  dlg->item(IDC_LANGUAGE_LIST)->setEnabled(text);
}

void ShowOptionControls(CDialog* dlg, bool show, const uint8_t* block) {
  for (int id : kShownWithOptions) dlg->item(id)->setVisible(show);
  // The block is read only when show is true. The fretboard pair is kept out of the loop above
  // because it needs this second condition.
  const bool fretboard = show && block[kRecogFretboardStrings] != 0;
  dlg->item(IDC_FRETBOARD_LIST)->setVisible(fretboard);
  dlg->item(IDC_FRETBOARD_LABEL)->setVisible(fretboard);
}

}  // namespace vuvoze
