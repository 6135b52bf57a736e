// The Midi devices dialog: the masks it is given shown and handed back, the synthesizer that
// plays alone and comes back when no output is chosen, a click that chooses one device, and
// lists held to the 32 bits of a mask.

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "sequencer/midi_devices_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CMidiDevicesDlg;

std::vector<std::string> Devices(const std::string& first, int count) {
  std::vector<std::string> names{first};
  for (int i = 1; i < count; ++i) names.push_back("Port " + std::to_string(i));
  return names;
}

TEST(MidiDevicesDialog, OutputsFollowTheSynthesizersRuleAndOkHandsBackTheMasks) {
  enum Step { kNone, kAdd, kRemove, kClick };  // Ctrl+click on, Ctrl+click off, plain click
  const struct {
    const char* what;
    uint32_t outputs, inputs;
    std::vector<std::pair<Step, int>> steps;  // on outputs
    uint32_t shown;                           // the outputs shown after the steps
    bool ok;                                  // OK, else Cancel
    uint32_t outputsBack, inputsBack;
  } cases[] = {
      {"round trip", 0b110, 0b10, {}, 0b110, true, 0b110, 0b10},
      {"the synthesizer excludes the others from the start", 0b101, 0, {}, 0b001, true, 0b001, 0},
      {"the last output left brings the synthesizer back", 0b010, 0, {{kRemove, 1}}, 0b001, true, 0b001, 0},
      {"a device added to the synthesizer is refused", 0b001, 0b01, {{kAdd, 2}}, 0b001, true, 0b001, 0b01},
      {"a click on a device chooses it alone", 0b001, 0, {{kClick, 2}}, 0b100, true, 0b100, 0},
      {"devices add up", 0b010, 0, {{kAdd, 2}, {kAdd, 3}}, 0b1110, true, 0b1110, 0},
      {"the synthesizer added clears the devices", 0b110, 0, {{kAdd, 0}}, 0b001, true, 0b001, 0},
      {"Cancel hands back nothing new", 0b010, 0b01, {{kAdd, 2}}, 0b110, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dlg dlg(Devices("Synthesizer", 4), Devices("Keyboard", 2), c.outputs, c.inputs);
    dlg.Create();
    auto* list = dlg.Item<QListWidget>(Dlg::IDC_OUTPUTS);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(dlg.Item<QListWidget>(Dlg::IDC_INPUTS), nullptr);
    for (const auto& [step, device] : c.steps) {
      if (step == kClick)
        list->setCurrentItem(list->item(device), QItemSelectionModel::ClearAndSelect);
      else
        dlg.SetOutputChecked(device, step == kAdd);
    }
    EXPECT_EQ(dlg.OutputMask(), c.shown);
    dlg.Item<QPushButton>(c.ok ? IDC_OK : IDC_CANCEL)->click();
    EXPECT_EQ(dlg.result(), c.ok ? IDC_OK : IDC_CANCEL);
    if (c.ok) {
      EXPECT_EQ(dlg.OutputMask(), c.outputsBack);
      EXPECT_EQ(dlg.InputMask(), c.inputsBack);
    }
  }
}

TEST(MidiDevicesDialog, ListsHoldNoMoreDevicesThanAMaskHasBits) {
  Dlg dlg(Devices("Synthesizer", 41), Devices("Keyboard", 40), 0, 0xFFFFFFFFu);
  dlg.Create();
  EXPECT_EQ(dlg.Item<QListWidget>(Dlg::IDC_OUTPUTS)->count(), 32) << "the synthesizer and 31 devices";
  EXPECT_EQ(dlg.Item<QListWidget>(Dlg::IDC_INPUTS)->count(), 32);
  EXPECT_EQ(dlg.InputMask(), 0xFFFFFFFFu);
  EXPECT_EQ(dlg.OutputMask(), 1u) << "no output given: the synthesizer";
  dlg.SetOutputChecked(31, true);
  EXPECT_EQ(dlg.OutputMask(), 1u);
  dlg.SetOutputChecked(0, false);
  EXPECT_EQ(dlg.OutputMask(), 1u) << "never none";
}

}  // namespace
}  // namespace vuvoze::test
