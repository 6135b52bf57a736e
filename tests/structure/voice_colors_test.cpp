// The colour dialogs: the program's colour chooser with its custom colours shared for the
// run, the swatch list, and the two voice colour dialogs on the VEZView block (which entries
// each list edits, Other..., Reset, OK and Cancel).

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <array>
#include <cstring>
#include <vector>

#include "dialogs/voice_color_dlg.h"
#include "platform/core/resources.h"
#include "platform/gui/color_dlg.h"

namespace vuvoze::test {
namespace {

// Red sits in the lowest byte, so Rgb(1, 2, 3) is 0x00030201. The top byte stays zero, and nothing
// masks the parts, so each must lie in 0 to 255.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

uint32_t At(const uint8_t* b, int entry) {
  uint32_t v;
  // Copied byte by byte, since a byte block promises no alignment for a 32-bit read. The offset
  // comes from ColorEntryByte, so the tests and the dialogs agree on where an entry lies.
  std::memcpy(&v, b + ColorEntryByte(entry), 4);
  return v;
}
void Put(uint8_t* b, int entry, uint32_t v) { std::memcpy(b + ColorEntryByte(entry), &v, 4); }

std::array<uint8_t, 176> FactoryBlock() {
  std::array<uint8_t, 176> block{};
  // Resource 14 is read straight into the block. The temporary ends with the statement, so the
  // tests work on their own bytes.
  CResourceData(14, block.data(), block.size());
  return block;
}

TEST(CustomColors, NewColoursFillTheFreeEntriesThenReplaceTheFirst) {
  CCustomColors list;
  EXPECT_EQ(list.At(0), 0x00F0FFFFu) << "pale yellow first";
  EXPECT_EQ(list.At(6), 0x00F0F0F0u);
  EXPECT_EQ(list.At(7), CCustomColors::kFree);
  EXPECT_TRUE(list.AddCustomColor(0x00F0F0FF)) << "a listed colour";
  // The top byte 0xAB is ignored: what remains, 0x00F0F0F0, is entry 6. The result tells whether
  // the colour was listed already, not whether it was added.
  EXPECT_TRUE(list.AddCustomColor(0xABF0F0F0)) << "compared on its low 24 bits";
  // Entries 0 to 6 are taken at the start, so nine new colours fill 7 to 15. Their red parts
  // differ, so none is taken for a repeat of an earlier one.
  for (int i = 0; i < 9; ++i) {
    EXPECT_FALSE(list.AddCustomColor(Rgb(i, 1, 2)));
    EXPECT_EQ(list.At(7 + i), Rgb(i, 1, 2));
  }
  EXPECT_FALSE(list.AddCustomColor(Rgb(50, 60, 70)));
  EXPECT_EQ(list.At(0), Rgb(50, 60, 70)) << "the tenth new colour replaces pale yellow";
  EXPECT_FALSE(list.AddCustomColor(Rgb(80, 90, 100)));
  EXPECT_EQ(list.At(0), Rgb(80, 90, 100)) << "and the eleventh replaces it again";
  // Entry 1 is untouched after two replacements: in a full list the place to overwrite does not
  // move on.
  EXPECT_EQ(list.At(1), 0x00FFF0F0u);
}

TEST(ColorDialog, TheStartingColourIsRememberedAndAConfirmedOneToo) {
  struct Case {
    const char* name;
    uint32_t start;
    bool ok;
    std::vector<uint32_t> listedAfter;  // entries 7.. after the dialog closed
  };
  const uint32_t chosen = Rgb(1, 2, 3);
  // The second start loses its top byte before it is listed: 0x7F112233 is kept as 0x00112233. In
  // the third case the start takes entry 7 and the confirmed colour entry 8; in the fourth the
  // start is entry 0 already, so the confirmed colour gets entry 7.
  const Case cases[] = {
      {"a listed start, cancelled", 0x00F0F0F0, false, {}},
      {"a new start, cancelled", 0x7F112233, false, {0x00112233}},
      {"a new start, a colour confirmed", 0x00112233, true, {0x00112233, chosen}},
      {"a listed start, its own colour confirmed", 0x00F0FFFF, true, {chosen}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCustomColors list;
    {
      // The inner block destroys the dialog before the list is examined, so the list must keep the
      // colours beyond the dialog's life.
      CNWColorDlg dlg(c.start, list);
      EXPECT_EQ(dlg.GetColor(), c.start & 0xFFFFFF);
      dlg.setCurrentColor(QColor(1, 2, 3));
      // done() closes the dialog with the given result without running an event loop, so no user
      // is needed.
      dlg.done(c.ok ? QDialog::Accepted : QDialog::Rejected);
      // Holds for the cancelled cases too: GetColor gives the colour last set in the chooser, so a
      // caller has to look at the dialog's result before using it.
      EXPECT_EQ(dlg.GetColor(), chosen);
    }
    // The entries past the expected ones must still be free, which catches a colour listed twice
    // or a cancelled one kept.
    for (int i = 0; i < CCustomColors::kCount - 7; ++i)
      EXPECT_EQ(list.At(7 + i), size_t(i) < c.listedAfter.size() ? c.listedAfter[size_t(i)] : CCustomColors::kFree)
          << "entry " << 7 + i;
  }
}

TEST(ColorList, AStandardColourSelectsItsItemAnyOtherTheLast) {
  struct Case {
    uint32_t colour;
    int index;
  };
  // Only an exact match selects a standard item: green is Rgb(0, 192, 0), and Rgb(0, 191, 0), one
  // step away, falls to item 9.
  const Case cases[] = {{Rgb(0, 0, 0), 0},     {Rgb(255, 0, 0), 1},     {Rgb(0, 192, 0), 2},
                        {Rgb(0, 0, 255), 3},   {Rgb(128, 128, 128), 4}, {Rgb(128, 0, 128), 5},
                        {Rgb(255, 255, 0), 6}, {Rgb(0, 255, 255), 7},   {Rgb(255, 128, 192), 8},
                        {Rgb(10, 20, 30), 9},  {Rgb(0, 191, 0), 9}};
  CColorComboBox list;
  ASSERT_EQ(list.count(), 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(list.SelectColor(c.colour), c.index);
    EXPECT_EQ(list.currentIndex(), c.index);
    EXPECT_EQ(list.SelectedColor(), c.colour);
    // For a standard colour two items then hold the same value, for example red in 1 and 9, and
    // the standard one must be selected.
    EXPECT_EQ(list.ItemColor(9), c.colour) << "the last item always holds the colour given";
  }
}

TEST(ColorList, TheClosedFieldShowsACustomColourAsASwatch) {
  CColorComboBox list;
  list.resize(120, 28);
  list.SelectColor(Rgb(10, 20, 30));
  const QImage shown = list.grab().toImage();
  // In a field of 120 by 28 this is the point (40, 14), well inside the edges, where the swatch
  // should be one flat colour.
  const QPoint middle(list.width() / 3, list.height() / 2);
  EXPECT_EQ(shown.pixelColor(middle), QColor(10, 20, 30));
  list.SelectColor(Rgb(255, 0, 0));
  EXPECT_EQ(list.grab().toImage().pixelColor(middle), QColor(255, 0, 0));
}

// Each list edits its own entry of the block, in each of the two dialogs.
TEST(VoiceColorDialog, EachListOpensOnItsEntryAndOkWritesItBack) {
  struct Case {
    int dialog;
    std::array<int, 5> entries;  // lists 1136..1140
  };
  const Case cases[] = {{kVoiceColorsDialog, {17, 18, 19, 20, 16}}, {kHiddenColorsDialog, {21, 22, 23, 24, 14}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    std::array<uint8_t, 176> block{};
    // These colours are all different and none is standard, so every list must open on item 9, and
    // two lists with swapped entries would show.
    for (int i = 0; i < 5; ++i) Put(block.data(), c.entries[size_t(i)], Rgb(10 + i, 20, 30));
    // Entry 14 belongs to the hidden colours and 16 to the voice colours. A mark in the one this
    // dialog does not edit shows up a write to the wrong fifth entry.
    Put(block.data(), c.dialog == kVoiceColorsDialog ? 14 : 16, Rgb(1, 1, 1));  // the other dialog's
    const std::array<uint8_t, 176> before = block;
    CVoiceColorDlg dlg(c.dialog, block.data(), {});
    ASSERT_TRUE(dlg.Create());
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(dlg.EntryOf(kColorListVoice1 + i), c.entries[size_t(i)]);
      EXPECT_EQ(dlg.List(kColorListVoice1 + i)->currentIndex(), 9);
      EXPECT_EQ(dlg.List(kColorListVoice1 + i)->SelectedColor(), Rgb(10 + i, 20, 30));
    }
    // The user picks standard colours 1 to 5 from the lists.
    for (int i = 0; i < 5; ++i) {
      dlg.List(kColorListVoice1 + i)->setCurrentIndex(i + 1);
      // In Qt, setCurrentIndex does not emit activated, which is kept for the user's choice, so
      // the test emits it itself.
      Q_EMIT dlg.List(kColorListVoice1 + i)->activated(i + 1);
    }
    EXPECT_EQ(block, before) << "nothing is written before OK";
    dlg.Item<QPushButton>(IDC_OK)->click();
    EXPECT_EQ(dlg.result(), IDC_OK);
    std::array<uint8_t, 176> expected = before;
    // List i was set to item i + 1, whose colour is kStandard[i + 1]. Starting from the old block
    // and comparing all 176 bytes also catches stray writes.
    for (int i = 0; i < 5; ++i) Put(expected.data(), c.entries[size_t(i)], CColorComboBox::kStandard[i + 1]);
    EXPECT_EQ(block, expected) << "only the dialog's five entries change";
  }
}

TEST(VoiceColorDialog, CancelWritesNothing) {
  std::array<uint8_t, 176> block = FactoryBlock();
  const std::array<uint8_t, 176> before = block;
  CVoiceColorDlg dlg(block.data(), {});
  ASSERT_TRUE(dlg.Create());
  // The second list starts on red in the factory block, so blue, item 3, is a real change that
  // Cancel has to drop.
  dlg.List(1137)->setCurrentIndex(3);
  Q_EMIT dlg.List(1137)->activated(3);
  dlg.Item<QPushButton>(IDC_CANCEL)->click();
  EXPECT_EQ(dlg.result(), IDC_CANCEL);
  EXPECT_EQ(block, before);
}

TEST(VoiceColorDialog, OtherAsksForAColourFromTheOneSelectedBefore) {
  std::array<uint8_t, 176> block = FactoryBlock();
  std::vector<uint32_t> asked;
  std::optional<uint32_t> answer;
  // The callback stands in for the colour chooser; an empty answer means cancelled. It holds
  // references to asked and answer, which are declared before the dialog and so outlive it.
  CVoiceColorDlg dlg(block.data(), [&](uint32_t start) {
    asked.push_back(start);
    return answer;
  });
  ASSERT_TRUE(dlg.Create());
  CColorComboBox* voice2 = dlg.List(1137);
  ASSERT_EQ(voice2->SelectedColor(), Rgb(255, 0, 0));
  // Cancelled: red stays selected.
  voice2->setCurrentIndex(9);
  // The list stands on item 9 by now, so the dialog must have remembered red from before to start
  // the chooser there and to go back to it.
  Q_EMIT voice2->activated(9);
  EXPECT_EQ(asked, std::vector<uint32_t>{Rgb(255, 0, 0)});
  EXPECT_EQ(voice2->currentIndex(), 1);
  EXPECT_EQ(voice2->SelectedColor(), Rgb(255, 0, 0));
  // A custom colour is taken; a standard one chosen there selects its standard item.
  answer = Rgb(10, 20, 30);
  voice2->setCurrentIndex(9);
  Q_EMIT voice2->activated(9);
  EXPECT_EQ(voice2->currentIndex(), 9);
  EXPECT_EQ(voice2->SelectedColor(), Rgb(10, 20, 30));
  answer = Rgb(0, 0, 255);
  voice2->setCurrentIndex(9);
  // Item 9 is current already, so the index does not change here; choosing it again must still ask
  // for a colour.
  Q_EMIT voice2->activated(9);
  EXPECT_EQ(asked.back(), Rgb(10, 20, 30)) << "the dialog starts from the custom colour";
  EXPECT_EQ(voice2->currentIndex(), 3);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(At(block.data(), 18), Rgb(0, 0, 255));
}

TEST(VoiceColorDialog, ResetGivesTheFactoryColoursOrWithShiftAndCtrlTheFirstListsCustomColour) {
  struct Case {
    int dialog;
    bool shiftCtrl;
    std::array<uint32_t, 5> colours;  // lists 1136..1140 after Reset
  };
  const uint32_t black = 0, red = Rgb(255, 0, 0), green = Rgb(0, 192, 0), blue = Rgb(0, 0, 255);
  const uint32_t custom = Rgb(10, 20, 30);
  const Case cases[] = {
      {kVoiceColorsDialog, false, {black, red, green, blue, black}},
      {kHiddenColorsDialog,
       false,
       {Rgb(128, 128, 128), Rgb(128, 0, 128), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(192, 128, 0)}},
      {kVoiceColorsDialog, true, {custom, custom, custom, custom, custom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    std::array<uint8_t, 176> block{};
    // Every entry that either dialog edits gets a filler that no expected result contains, so a
    // list that Reset misses is noticed.
    for (int entry = 14; entry <= 24; ++entry) Put(block.data(), entry, Rgb(7, 7, entry));
    // Entry 17 or 21 belongs to the first list, 1136. With the keys held, its colour must spread
    // to all five lists; without them it must give way to the factory colour.
    Put(block.data(), c.dialog == kVoiceColorsDialog ? 17 : 21, custom);
    CVoiceColorDlg dlg(c.dialog, block.data(), {});
    // Replaces the test of the real keyboard, so the result does not depend on keys held while the
    // tests run.
    dlg.m_shiftCtrlHeld = [&] { return c.shiftCtrl; };
    ASSERT_TRUE(dlg.Create());
    dlg.Item<QPushButton>(kColorResetButton)->click();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dlg.List(kColorListVoice1 + i)->SelectedColor(), c.colours[size_t(i)]) << i;
    dlg.Item<QPushButton>(IDC_OK)->click();
    // The lists were checked before OK; this checks that the same colours reached the block.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(block.data(), dlg.EntryOf(kColorListVoice1 + i)), c.colours[size_t(i)]);
  }
}

}  // namespace
}  // namespace vuvoze::test
