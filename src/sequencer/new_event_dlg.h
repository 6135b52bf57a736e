#pragma once
// The Create New Event dialog (20591): which kind of event to insert into a track (the kinds
// the event list's filter shows), and for a control change which controller, for a meta
// event which meta type. Kinds and subtypes are named by their string ids, as the event list
// names events; the caller makes the event (CMidListBox::OnNew).

#include <cstdint>

#include "platform/gui/dialog.h"

namespace vuvoze {

// Kinds of events by the string id of their name.
constexpr uint32_t kStrNoteOnKind = 20484;
constexpr uint32_t kStrNoteOffKind = 20485;
constexpr uint32_t kStrPolyPressureKind = 20486;
constexpr uint32_t kStrControlChangeKind = 20487;
constexpr uint32_t kStrProgramChangeKind = 20488;
constexpr uint32_t kStrChannelPressureKind = 20489;
constexpr uint32_t kStrPitchBendKind = 20490;
constexpr uint32_t kStrMetaEventKind = 20492;
// Controller n is named by string 20580 + n; the meta types by strings 20506 to 20520.
constexpr uint32_t kStrFirstController = 20580;
constexpr uint32_t kStrUndefinedController = 20583;
constexpr uint32_t kStrFirstMetaType = 20506;
constexpr uint32_t kStrLastMetaType = 20520;

class CNewEventDlg : public CDialog {
 public:
  static constexpr int IDC_TYPE = 20906;
  static constexpr int IDC_SUBTYPE = 20926;
  static constexpr int IDC_SUBTYPE_LABEL = 20927;

  // filter: the event list's filter bits (bit 0 notes on, 1 notes off, 2 and 5-8 channel
  // messages, 3, 12 and 14 meta events); preset: the kind selected first.
  CNewEventDlg(uint32_t filter, uint32_t preset, QWidget* parent = nullptr);
  uint32_t EventType() const { return m_nType; }
  uint32_t Subtype() const { return m_nSubtype; }

  // The type combo's choice changed: the subtypes of that kind.
  void OnTypeChanged();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  uint32_t m_nFilter;
  uint32_t m_nType;
  uint32_t m_nSubtype = 0;
};

}  // namespace vuvoze
