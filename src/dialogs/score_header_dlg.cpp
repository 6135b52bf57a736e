/*
 * Edits the title, composer and part name with their show boxes, and the fonts and colours of the
 * first two. Texts and ticks stay in the controls and fonts and colours in members until OnOK has
 * checked the lengths; then everything is written to the caller's data in one go. Cancel therefore
 * has nothing to undo.
 */
#include "dialogs/score_header_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/text_style_dlg.h"

namespace vuvoze {
namespace {

// Score texts are Latin-1. Reading stops at the first NUL, and characters outside Latin-1 do not
// survive the way back through ToScore.
QString FromScore(const std::string& s) { return QString::fromLatin1(s.c_str()); }
std::string ToScore(const QString& s) { return s.toLatin1().toStdString(); }

// The show box beside each text is the edit's id less this.
constexpr int kShowBoxDistance = 112;

}  // namespace

// The dialog keeps a reference to data, so data must outlive it. The fonts are unpacked from their
// stored form into LogFont members, which OnSetFont can change without touching data.
CScoreHeaderDlg::CScoreHeaderDlg(ScoreHeaderData& data, QWidget* parent)
    : CDialog(parent),
      m_chooseFont(DefaultTextStyleQuestions().chooseFont),
      m_data(data),
      m_lfTitle(ReadLogFont(data.m_lfTitle.data())),
      m_lfComposer(ReadLogFont(data.m_lfComposer.data())),
      m_crTitle(data.m_crTitle),
      m_crComposer(data.m_crComposer) {
  setWindowTitle("Score Header");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  struct Row {
    int edit, box;
    const char* label;
    const char* text;  // the box's text
    const std::string& value;
    bool shown;
    int maxLength;
    int fontButton;  // 0: none
  };
  const Row rows[] = {
      {kHeaderTitleEdit, kHeaderShowTitle, "Title:", "&Title", data.m_strTitle, data.m_bShowTitle, kMaxHeaderTitle,
       kHeaderTitleFont},
      {kHeaderComposerEdit, kHeaderShowComposer, "Composer:", "&Composer", data.m_strComposer, data.m_bShowComposer,
       kMaxHeaderTitle, kHeaderComposerFont},
      {kHeaderPartNameEdit, kHeaderShowPartName, "Part name:", "&Part name", data.m_strPartName, data.m_bShowPartName,
       kMaxHeaderPartName, 0},
  };
  grid->addWidget(new QLabel("Show", this), 0, 0);
  int r = 1;
  for (const Row& row : rows) {
    auto* box = new QCheckBox(row.text, this);
    box->setChecked(row.shown);
    AddItem(row.box, box);
    grid->addWidget(box, r, 0);
    auto* edit = new QLineEdit(this);
    // Longer texts are refused on OK with the usual message, not cut while typing.
    edit->setText(FromScore(row.value));
    edit->setMinimumWidth(260);
    AddItem(row.edit, edit);
    grid->addWidget(edit, r, 1);
    if (row.fontButton) {
      auto* font = new QPushButton("Set &Font...", this);
      AddItem(row.fontButton, font);
      grid->addWidget(font, r, 2);
      // The id is copied for the lambda, because the rows exist only while the constructor runs.
      const int id = row.fontButton;
      QObject::connect(font, &QPushButton::clicked, this, [this, id] { OnSetFont(id); });
    }
    // Connected after setText on purpose of order: the initial text must not reach OnTextChanged,
    // or a one-letter title whose box is off would be ticked on opening.
    const int id = row.edit;
    QObject::connect(edit, &QLineEdit::textChanged, this, [this, id] { OnTextChanged(id); });
    ++r;
  }
  layout->addLayout(grid);
  AddOkCancelRow(layout);
}

void CScoreHeaderDlg::OnTextChanged(int id) {
  // Only a length of exactly one counts, so further typing leaves a box the user has unticked
  // alone. The box is found by distance: edit 1152 less 112 is box 1040, and 1154 gives 1042. New
  // ids must keep that distance.
  if (GetDlgItemText(id).size() != 1) return;
  if (auto* box = Item<QCheckBox>(id - kShowBoxDistance)) box->setChecked(true);
}

void CScoreHeaderDlg::OnSetFont(int id) {
  const bool title = id == kHeaderTitleFont;
  // The font dialog works on local copies, so a cancel leaves both members as they were. An empty
  // m_chooseFont makes the button do nothing.
  LogFont font = title ? m_lfTitle : m_lfComposer;
  uint32_t colour = title ? m_crTitle : m_crComposer;
  if (!m_chooseFont || !m_chooseFont(this, &font, &colour)) return;
  (title ? m_lfTitle : m_lfComposer) = font;
  (title ? m_crTitle : m_crComposer) = colour;
}

void CScoreHeaderDlg::OnOK() {
  // All three lengths are checked before the first write, so a refused text leaves data wholly
  // unchanged and the dialog open. The checks stop at the first text that is too long.
  if (!CheckMaxChars(kHeaderTitleEdit, kMaxHeaderTitle) || !CheckMaxChars(kHeaderComposerEdit, kMaxHeaderTitle) ||
      !CheckMaxChars(kHeaderPartNameEdit, kMaxHeaderPartName))
    return;
  m_data.m_strTitle = ToScore(GetDlgItemText(kHeaderTitleEdit));
  m_data.m_strComposer = ToScore(GetDlgItemText(kHeaderComposerEdit));
  m_data.m_strPartName = ToScore(GetDlgItemText(kHeaderPartNameEdit));
  m_data.m_bShowTitle = Item<QCheckBox>(kHeaderShowTitle)->isChecked();
  m_data.m_bShowComposer = Item<QCheckBox>(kHeaderShowComposer)->isChecked();
  m_data.m_bShowPartName = Item<QCheckBox>(kHeaderShowPartName)->isChecked();
  // The fonts go back into the stored form that ReadLogFont unpacked in the constructor.
  WriteLogFont(m_lfTitle, m_data.m_lfTitle.data());
  WriteLogFont(m_lfComposer, m_data.m_lfComposer.data());
  m_data.m_crTitle = m_crTitle;
  m_data.m_crComposer = m_crComposer;
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
