/*
 * Lets the user control playback of one document's sequence: volume per MIDI port, general
 * transposition, tempo, position, transport buttons and a scrolling panel of track strips. The
 * constructor builds the fixed controls once; SyncWithDocument then fills them from the document
 * and has the strip panel made, so until that has run there is no panel. User input comes in
 * through the scroll and click handlers, which change the document and the playback engines and
 * mostly tell the sound side with 32-bit command words through MidiMessage. In the other direction
 * the engines call NotifyTransport, which reads the state again and updates the controls. Tempo is
 * held in beats of the metre's denominator and converted to and from microseconds per quarter
 * note.
 */
#include "playback/playback_console.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "midi/mid_doc.h"
#include "platform/core/document.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "playback/track_strip_panel.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze {
namespace {

// A command sits in the top byte of the word and its data in the 24 bits below. The tempo word
// carries microseconds per quarter note there; the transposition and volume words carry a key or
// port from bit 12 up and the value in the low bits.
constexpr uint32_t kWordTempo = 0x89u << 24;
constexpr uint32_t kWordTranspose = 0x82u << 24;
constexpr uint32_t kWordLeftVolume = 0x83u << 24;
constexpr uint32_t kWordRightVolume = 0x84u << 24;
constexpr uint32_t kWordDeviceVolume = 0x85u << 24;
constexpr uint32_t kWordConsoleDefaults = 0x98000000;
constexpr uint32_t kTempoWhileRunning = 0xFFFFFFFF;
// Marks a time in the lower 31 bits of the tempo message's second parameter. With the largest
// 31-bit time the result would equal kTempoWhileRunning, so times must stay below that.
constexpr uint32_t kTempoAtPosition = 0x80000000;
// Twelve one bits: shifted up by 12 they fill bits 12 to 23, right below the command byte.
constexpr uint16_t kEveryKey = 0xFFF;
constexpr int kTransposeRange = 24;
constexpr int kVolumePage = 10;
constexpr int kTempoPage = 10;
constexpr int kMeasurePage = 8;
// Notifications of the engines.
constexpr int kNotifyEngineState = 12;
constexpr int kNotifyRebuild = 14;
constexpr int kNotifyStripAdded = 15;
constexpr int kNotifyStripRemoved = 16;
constexpr int kNotifyPositionTempo = 17;
constexpr int kNotifyScoreTrack = 24;
// Thumb releases after which the play position is not shown yet.
constexpr int kSkipAfterDrag = 2;
constexpr int kTrackCurrent = 127;
constexpr int kConsolePointSize = 8;
constexpr int kHeadingPointSize = 7;
// Pixels kept between two column headings on one line.
constexpr int kHeadingGap = 3;

// Accepts lo above hi, where lo wins; std::clamp is undefined for that.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// The document is kept by reference and must outlive the dialog.
CPlaybackConsoleDlg::CPlaybackConsoleDlg(CMidDoc& doc, QWidget* parent) : CDialog(parent), m_doc(doc) {
  setWindowTitle(QStringLiteral("Playback Console"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // A closed console is only hidden, so it can be shown again with its controls intact.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The console's small type: its strips are laid out in units of this font.
  QFont small = font();
  small.setPointSize(kConsolePointSize);
  setFont(small);
  // Must follow setFont, because the height of the heading row is taken from the dialog's font
  // metrics.
  BuildHeader();
}

CPlaybackConsoleDlg::~CPlaybackConsoleDlg() = default;

void CPlaybackConsoleDlg::BuildHeader() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);
  auto* header = new QGridLayout;
  outer->addLayout(header);

  m_pVolume = new CVQScrollBar(IDC_VOLUME, false, this);
  m_pVolume->setFixedSize(120, 16);
  m_pVolume->SetTravel(QRect(0, 0, 120, 16).adjusted(3, 0, -3, 0), 9);
  m_pVolume->SetScrollRange(0, 100);
  m_pVolume->onScroll = [this](int code, int pos) { OnVolumeScroll(code, pos); };
  m_pVolumeText = new QLabel(QStringLiteral("100%"), this);
  m_pPort = new CVQComboBox(IDC_PORT, this);
  m_pPort->setFixedSize(140, 18);
  m_pPort->onCommand = [this](int) { OnPortChange(); };
  header->addWidget(new QLabel(QStringLiteral("General Volume:"), this), 0, 0);
  header->addWidget(m_pVolume, 0, 1);
  header->addWidget(m_pVolumeText, 0, 2);
  header->addWidget(new QLabel(QStringLiteral("of MIDI port:"), this), 0, 3);
  header->addWidget(m_pPort, 0, 4);

  m_pTranspose = new CVQComboBox(IDC_TRANSPOSE, this);
  m_pTranspose->setFixedSize(50, 18);
  m_pTranspose->onCommand = [this](int) { OnTransposeChange(); };
  header->addWidget(new QLabel(QStringLiteral("General transposition by:"), this), 1, 0);
  header->addWidget(m_pTranspose, 1, 1, Qt::AlignLeft);

  m_pTempo = new CVQScrollBar(IDC_TEMPO, false, this);
  m_pTempo->setFixedSize(120, 16);
  m_pTempo->SetTravel(QRect(0, 0, 120, 16).adjusted(3, 0, -3, 0), 9);
  m_pTempo->SetScrollRange(kTempoMin, kTempoMax);
  m_pTempo->onScroll = [this](int code, int pos) { OnTempoScroll(code, pos); };
  m_pTempoText = new QLabel(this);
  header->addWidget(new QLabel(QStringLiteral("Tempo:"), this), 1, 3, Qt::AlignRight);
  auto* tempoRow = new QHBoxLayout;
  tempoRow->addWidget(m_pTempo);
  tempoRow->addWidget(m_pTempoText);
  header->addLayout(tempoRow, 1, 4);

  m_pPosition = new CVQScaledScrollBar(IDC_POSITION, false, this);
  m_pPosition->setFixedHeight(16);
  m_pPosition->setMinimumWidth(300);
  m_pPosition->SetTravelInsets(3, 3, 9);
  m_pPosition->onScroll = [this](int code, int pos) { OnPositionScroll(code, pos); };
  m_pPositionText = new QLabel(this);
  auto* transport = new QHBoxLayout;
  // The rows are in the order of the control ids from IDC_REWIND on, which must stay consecutive.
  // The same index selects the button in m_pTransport, where NotifyTransport uses 1 for stop, 2
  // for play and 3 for record.
  const uint16_t pictures[4][6] = {{kPicRewind, kPicRewindDown, 0, 0, 0, 0},
                                   {kPicStop, kPicStopOn, kPicStopOn, kPicStopOn, 0, 0},
                                   {kPicPlay, kPicPlaying, kPicPaused, kPicPaused, kPicPlaying, kPicPlaying},
                                   {kPicRecord, kPicRecordOn, kPicRecordOn, kPicRecordOn, 0, 0}};
  const char* tips[4] = {"Rewind", "Stop", "Play", "Record"};
  for (int i = 0; i < 4; ++i) {
    auto* button = new CVQBitmapButton(IDC_REWIND + i, this);
    button->setFixedSize(22, 22);
    button->SetBitmaps(m_images, pictures[i][0], pictures[i][1], pictures[i][2], pictures[i][3], pictures[i][4],
                       pictures[i][5]);
    button->setToolTip(QString::fromLatin1(tips[i]));
    const int id = IDC_REWIND + i;
    QObject::connect(button, &QPushButton::clicked, this, [this, id] { OnTransport(id); });
    AddItem(id, button);
    m_pTransport[i] = button;
    transport->addWidget(button);
  }
  transport->addSpacing(8);
  transport->addWidget(m_pPosition, 1);
  transport->addWidget(m_pPositionText);
  header->addLayout(transport, 2, 0, 1, 5);

  auto* buttons = new QHBoxLayout;
  auto* instruments = new QPushButton(QStringLiteral("Set Instrument ..."), this);
  QObject::connect(instruments, &QPushButton::clicked, this, [this] {
    if (onInstrumentSettings) onInstrumentSettings();
  });
  auto* defaults = new QPushButton(QStringLiteral("Default"), this);
  QObject::connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  QObject::connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
  buttons->addWidget(instruments);
  buttons->addStretch(1);
  buttons->addWidget(defaults);
  buttons->addWidget(close);
  outer->addLayout(buttons);

  // Column headings over the strips.
  auto* headings = new QWidget(this);
  // RebuildPanel looks this widget up by name to place the heading labels, so the two strings must
  // match.
  headings->setObjectName(QStringLiteral("headings"));
  headings->setFixedHeight(fontMetrics().height() + 4);
  outer->addWidget(headings);

  m_pScroll = new QScrollArea(this);
  // The panel keeps the size it gives itself and is scrolled, not stretched to the viewport.
  m_pScroll->setWidgetResizable(false);
  m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  outer->addWidget(m_pScroll, 1);

  AddItem(IDC_CLOSE, close);
  AddItem(IDC_VOLUME, m_pVolume);
  AddItem(IDC_VOLUME_TEXT, m_pVolumeText);
  AddItem(IDC_PORT, m_pPort);
  AddItem(IDC_TRANSPOSE, m_pTranspose);
  AddItem(IDC_TEMPO, m_pTempo);
  AddItem(IDC_TEMPO_TEXT, m_pTempoText);
  AddItem(IDC_POSITION, m_pPosition);
  AddItem(IDC_POSITION_TEXT, m_pPositionText);
  AddItem(IDC_DEFAULT, defaults);
  AddItem(IDC_CLOSE, close);
  AddItem(IDC_SET_INSTRUMENT, instruments);
}

bool CPlaybackConsoleDlg::OnInitDialog() {
  SyncWithDocument();
  // Set only after the first fill, so that moves of the window during set-up are not reported
  // through onMoved.
  m_bInitialised = true;
  return true;
}

void CPlaybackConsoleDlg::RebuildPanel() {
  // takeWidget hands the old panel's ownership back, so it is deleted here; on the first call it
  // returns null, which delete accepts. Pointers to the old panel or its strips are dead from here
  // on.
  delete m_pScroll->takeWidget();
  m_pPanel = new CTrackStripPanel(m_doc, m_images, nullptr);
  m_pPanel->setFont(font());
  m_pPanel->onEscape = [this] { OnCloseButton(); };
  m_pPanel->onTogglePlay = [this] {
    if (CSequencePlayback* playback = CSequencePlayback::Of(m_doc)) CSequenceTransport(*playback).TogglePlay(false);
  };
  m_pPanel->Build();
  m_pScroll->setWidget(m_pPanel);
  // The headings stand over their columns.
  QWidget* headings = findChild<QWidget*>(QStringLiteral("headings"));
  if (headings) {
    // The labels of the previous build have to go first, else each rebuild would lay another set
    // over them.
    qDeleteAll(headings->findChildren<QLabel*>());
    struct Heading {
      int kind;
      const char* text;
    };
    const Heading kHeadings[] = {{kStripTrack, "Track"},     {kStripColor, "Voice"},          {kStripName, "Part Name"},
                                 {kStripChannel, "Chan/Port/Lock"}, {kStripInstrument, "Instrument..."},
                                 {kStripMute, "Mute"},       {kStripSolo, "Solo"},            {kStripVolume, "Volume"},
                                 {kStripPan, "Pan"},         {kStripTranspose, "Transp."}};
    const StripLayout& layout = m_pPanel->Layout();
    // The strips' x positions are relative to the panel, the headings' to the dialog, so the
    // scroll area's frame and one and a quarter average characters are added. With a frame of 1
    // and characters 6 wide, left is 1 + 30 / 4 = 8.
    const int left = m_pScroll->frameWidth() + 5 * std::max(1, fontMetrics().averageCharWidth()) / 4;
    QFont headingFont = font();
    headingFont.setPointSize(kHeadingPointSize);
    // A label that is never shown, used to measure the height of one heading line in the smaller
    // font.
    QLabel probe(QStringLiteral("Mg"));
    probe.setFont(headingFont);
    const int lineHeight = probe.sizeHint().height();
    // Narrow columns (mute, solo) have headings wider than themselves: a heading that would
    // run into the one before it on a line goes on the next line.
    std::vector<int> lineEnds;
    for (const Heading& h : kHeadings) {
      auto* label = new QLabel(QString::fromLatin1(h.text), headings);
      label->setFont(headingFont);
      label->adjustSize();
      const int x = left + layout[size_t(h.kind)].x;
      size_t line = 0;
      while (line < lineEnds.size() && lineEnds[line] + kHeadingGap > x) ++line;
      if (line == lineEnds.size()) lineEnds.push_back(0);
      lineEnds[line] = x + label->width();
      label->move(x, int(line) * lineHeight);
      label->show();
    }
    headings->setFixedHeight(int(std::max<size_t>(1, lineEnds.size())) * lineHeight + 2);
  }
  m_pScroll->setMinimumWidth(m_pPanel->width() + 2 * m_pScroll->frameWidth() + 20);
  // Asks for room for at most eight and a half strips: a pitch of 20 gives 160 + 10 = 170 pixels.
  // A smaller panel gets its own height.
  const int visible = std::min(m_pPanel->height(), 8 * m_pPanel->Pitch() + m_pPanel->Pitch() / 2);
  m_pScroll->setMinimumHeight(visible + 2 * m_pScroll->frameWidth());
}

// Brings every header control and the strips in line with the document. The steps depend on each
// other: the opening tempo needs UpdateTempo, ShowVolume needs a selected port, and adjustSize
// needs the minimum sizes set by RebuildPanel.
void CPlaybackConsoleDlg::SyncWithDocument() {
  NotifyTransport(kNotifyEngineState, 0);
  m_pTranspose->ResetContent();
  // The value is stored as a byte and read back with its sign: 0xFD is -3.
  const int general = int8_t(m_doc.m_nGeneralValue);
  // Lists the highest transposition first, so the index is not the value; the value travels as
  // item data, which OnTransposeChange reads.
  for (int v = kTransposeRange; v >= -kTransposeRange; --v) {
    int index = m_pTranspose->AddString(QString::asprintf("%d", v), v);
    if (v == general) m_pTranspose->SetCurSel(index);
  }
  m_nTranspose = general;
  m_pPosition->SetRange(0, std::max<int32_t>(m_doc.GetSongLength(), 0));
  m_pPosition->SetPos(CurrentTime(), true);
  ShowPositionText(CurrentTime());
  UpdateTempo();
  // What OnDefault goes back to. It is in beats of the metre's denominator, without the display
  // factor, and is taken anew at each sync.
  m_nOpeningTempo = int(std::lround(m_dTempo));
  m_pVolume->SetScrollRange(0, 100);
  m_pPort->ResetContent();
  m_pPort->AddString(QStringLiteral("All"), kAllPorts);
  const CMidiDevices& devices = m_doc.Env().Devices;
  // Only ports whose bit is set in the output mask are listed, with the port number as item data.
  // A mask of binary 1001 lists All, port 0 and port 3, so port 3 stands at index 2.
  for (int p = 0; p < devices.PortCount(); ++p)
    if (devices.m_dwOutputDevs >> p & 1) m_pPort->AddString(QString::fromStdString(devices.Port(p).strName), p);
  m_pPort->SetCurSel(0);
  ShowVolume();
  RebuildPanel();
  adjustSize();
}

// Times shown start at 0 when the document has no play position yet.
int32_t CPlaybackConsoleDlg::CurrentTime() const { return m_doc.m_nPlayTime == kNoTime ? 0 : m_doc.m_nPlayTime; }

void CPlaybackConsoleDlg::NotifyTransport(int code, uint32_t value) {
  CSequencePlayback* playback = CSequencePlayback::Of(m_doc);
  switch (code) {
    case kNotifyEngineState: {
      // Without a playback object the three flags are false and the console shows a stopped
      // transport.
      const bool playing = playback && playback->m_Player.IsPlaying();
      const bool recording = playback && playback->m_Recorder.IsRunning();
      const bool paused = playback && (playback->m_Player.IsPaused() || playback->m_Recorder.m_bPaused);
      // The recorder counts too, as it can be taking input while the player is not playing.
      m_bRunning = playing || recording;
      m_bPaused = paused;
      m_bRecordArmed = m_doc.m_bRecordMode;
      m_pTransport[1]->SetState(m_bRunning || m_bPaused ? 1 : 0);
      m_pTransport[2]->SetState(m_bRunning ? 2 : m_bPaused ? 1 : 0);
      m_pTransport[3]->SetState(m_bRecordArmed ? 1 : 0);
      if (m_pPanel) m_pPanel->EnableStrips(m_bRunning && m_bRecordArmed);
      break;
    }
    case kNotifyRebuild:
      RebuildPanel();
      break;
    case kNotifyStripAdded:
      // The value packs two 16-bit numbers: 0x00030002 arrives as AddStrip(3, 2). The removal
      // below unpacks it the same way.
      if (m_pPanel) m_pPanel->AddStrip(int(value >> 16), int(value & 0xFFFF));
      break;
    case kNotifyStripRemoved:
      if (m_pPanel) m_pPanel->RemoveStrip(int(value >> 16), int(value & 0xFFFF));
      break;
    case kNotifyPositionTempo:
      m_pPosition->SetRange(0, std::max<int32_t>(m_doc.GetSongLength(), 0));
      UpdatePosition();
      UpdateTempo();
      break;
    case kNotifyScoreTrack:
      if (m_doc.m_pLinkedScore && m_pPanel)
        m_pPanel->RemoveTrackStrips(int(value), -1);
      else
        RebuildPanel();
      break;
    default:
      break;
  }
}

// Leaves the bar alone while the user holds the thumb. After a release the next two calls only
// count m_nSkip down from 2 to 0, and the third shows the position again.
void CPlaybackConsoleDlg::UpdatePosition() {
  if (m_bDragging) return;
  if (m_nSkip > 0) {
    --m_nSkip;
    return;
  }
  const int32_t time = CurrentTime();
  m_pPosition->SetPos(time, true);
  ShowPositionText(time);
}

// Shows measure and beat, both counted from 1, or 0 : 0 when the measure map is empty.
void CPlaybackConsoleDlg::ShowPositionText(int32_t time) {
  const CMeasureMap& map = m_doc.m_MeasureMap;
  unsigned long measure = 0, beat = 0;
  if (map.GetCount() > 0) {
    const int m = std::max(0, map.FindMeasure(time));
    const int32_t length = map.GetMeasureLength(m);
    const int beats = std::max(1, map.GetMeasureNumerator(m));
    measure = unsigned(m + 1);
    // The share of the measure that has passed, scaled to its beats. With a measure of 1920 ticks
    // starting at 1920, 4 beats and time 2880, this is 960 * 4 / 1920 + 1 = 3, shown as 2 : 3. The
    // product is taken in 64 bits so that it can't overflow, and a measure without length counts
    // as beat 1.
    beat = length > 0 ? unsigned((int64_t(time - map.GetMeasureStart(m)) * beats / length) + 1) : 1;
  }
  m_pPositionText->setText(QString::asprintf("%lu : %lu", measure, beat));
}

// Goes from the time base to microseconds per quarter, then to quarters per minute, then to notes
// of 1/2^c. 1920 ticks per whole at 960 per second give 500000 microseconds and 120 quarters; that
// is 240 for c = 3 (eighths) and 60 for c = 1 (halves). A zero on the way gives tempo 0 instead of
// a division by zero.
double CPlaybackConsoleDlg::TempoOfTimeBase(uint32_t ticksPerWhole, uint32_t ticksPerSecond, int c) {
  if (!ticksPerSecond) return 0;
  const uint64_t u = (uint64_t(ticksPerWhole) * 250000 + ticksPerSecond / 2) / ticksPerSecond;
  if (!u) return 0;
  const uint64_t q = (60000000 + u / 2) / u;
  return c < 2 ? double(q) / double(1u << (2 - c)) : double(q * (uint64_t(1) << (c - 2)));
}

uint32_t CPlaybackConsoleDlg::QuarterTempo(uint32_t micros) {
  return micros ? uint32_t((60000000 + micros / 2) / micros) : 0;
}

// The way back from TempoOfTimeBase: the tempo is rounded to a whole number, then brought to
// quarters. 60 with c = 1 and 240 with c = 3 both become 120, so 500000. A result of 0 means there
// is no usable tempo, and SetTempo then sends nothing.
uint32_t CPlaybackConsoleDlg::MicrosForTempo(double tempo, int c) {
  int64_t q = std::lround(tempo);
  if (c < 2)
    q <<= (2 - c);
  else if (c > 2)
    q >>= (c - 2);
  if (q <= 0) return 0;
  return uint32_t((q / 2 + 60000000) / q);
}

// In 2/2 (denominator code 1 is a half note) a linked score's tempo is shown in quarters, twice
// the beat: 60 halves read as 120. The metre comes from entry 1 while playback is busy, otherwise
// from entry 0.
int CPlaybackConsoleDlg::DisplayFactor() const {
  if (!m_doc.m_pLinkedScore) return 1;
  CSequencePlayback* playback = CSequencePlayback::Of(m_doc);
  const bool busy = playback && playback->IsBusy();
  const int i = busy ? 1 : 0;
  return m_doc.m_nNumerator[i] == 2 && m_doc.m_nDenominator[i] == 1 ? 2 : 1;
}

void CPlaybackConsoleDlg::UpdateTempo() {
  // Until something plays, the time base may still be the default one, or the one a rebuild
  // of a score's sequence started from: what is shown is the song's tempo and metre at the
  // position.
  if (CSequencePlayback* playback = CSequencePlayback::Of(m_doc); !playback || !playback->IsBusy())
    m_doc.m_Song.UpdateTimeBase(CurrentTime(), 0, 0, 0);
  // Kept for SetTempo and OnDefault, which need the same beat unit to convert back.
  m_nDenominatorCode = m_doc.m_nDenominator[1];
  m_dTempo = TempoOfTimeBase(m_doc.m_nTicksPerWhole[1], m_doc.m_nTicksPerSecond[1], m_nDenominatorCode);
  const int shown = int(std::lround(DisplayFactor() * m_dTempo));
  // Only the thumb is held to the bar's range; the text shows the real tempo even outside it.
  m_pTempo->SetScrollPos(Clamp(shown, kTempoMin, kTempoMax), true);
  m_pTempoText->setText(QString::asprintf("%3d", shown));
}

// Takes the tempo as displayed and undoes the display factor. The change is heard at once in any
// case; write decides whether it also goes into the song or score.
void CPlaybackConsoleDlg::SetTempo(double shown, bool write) {
  const int factor = DisplayFactor();
  m_dTempo = shown / factor;
  const uint32_t u = MicrosForTempo(m_dTempo, m_nDenominatorCode);
  if (!u) return;
  CSequencePlayback* playback = CSequencePlayback::Of(m_doc);
  uint32_t param = kTempoWhileRunning;
  if (!(playback && playback->m_Player.IsPlaying())) {
    // With the player not playing, the message names the time it applies to, including the
    // player's offset.
    int32_t at = CurrentTime() + (playback ? playback->m_Player.m_nTimeOffset : 0);
    param = kTempoAtPosition | uint32_t(at);
  }
  m_doc.MidiMessage(kWordTempo | u, param);
  // The time base has to follow the new tempo, or TempoOfTimeBase would give back the old one.
  // With absolute time the ticks per second stay fixed: 500000 microseconds at 960 per second make
  // 1920 ticks per whole. Otherwise the ticks per whole stay and the ticks per second change.
  if (m_doc.m_bAbsoluteTime)
    m_doc.m_nTicksPerWhole[1] = uint32_t((uint64_t(u) * m_doc.m_nTicksPerSecond[1] + 125000) / 250000);
  else
    m_doc.m_nTicksPerSecond[1] = uint32_t((uint64_t(m_doc.m_nTicksPerWhole[1]) * 250000 + u / 2) / u);
  m_pTempoText->setText(QString::asprintf("%3d", int(std::lround(shown))));
  m_pTempo->SetScrollPos(Clamp(int(std::lround(shown)), kTempoMin, kTempoMax), true);
  if (!write) return;
  // While the music plays, the tempo changes only what is heard.
  const bool idle = !(playback && playback->IsBusy());
  // The idle test comes first, so the question about hand edits is not put while music plays.
  WriteTempo(u, CurrentTime(), idle && m_doc.MayDropHandEdits(true));
}

void CPlaybackConsoleDlg::WriteTempo(uint32_t micros, int32_t time, bool scoreMayRebuild) {
  // Without a linked score the song takes the tempo at the given time, whatever scoreMayRebuild
  // says. With one, time is not used, and nothing is written unless the rebuild is allowed.
  if (!m_doc.m_pLinkedScore) {
    m_doc.m_Song.SetTempo(micros, time);
    return;
  }
  // A score's sequence plays the score's tempo: the score takes it (one undo step of the
  // score) and makes its sequence again, else the next rebuild would bring the old one back.
  if (scoreMayRebuild) m_doc.SetScoreTempo(int(QuarterTempo(micros)));
}

void CPlaybackConsoleDlg::OnTempoScroll(int code, int pos) {
  int v = m_pTempo->GetScrollPos();
  switch (code) {
    case kScrollLineLeft: v -= 1; break;
    case kScrollLineRight: v += 1; break;
    case kScrollPageLeft: v -= kTempoPage; break;
    case kScrollPageRight: v += kTempoPage; break;
    case kScrollThumbPosition:
    case kScrollThumbTrack: v = pos; break;
    default: return;
  }
  v = Clamp(v, kTempoMin, kTempoMax);
  // While the thumb is dragged the tempo is only heard; its release, or a line or page step, also
  // writes it.
  SetTempo(v, code != kScrollThumbTrack);
}

// Shows the loudest of the enabled ports that the selection covers: with All and ports at 40 and
// 90 it shows 90. If none matches it shows 0.
void CPlaybackConsoleDlg::ShowVolume() {
  const CMidiDevices& devices = m_doc.Env().Devices;
  const int port = int(m_pPort->GetItemData(m_pPort->GetCurSel()));
  int shown = 0;
  for (int p = 0; p < devices.PortCount(); ++p) {
    if (!(devices.m_dwOutputDevs >> p & 1)) continue;
    if (port != kAllPorts && port != p) continue;
    shown = std::max<int>(shown, devices.Port(p).Level());
  }
  m_nVolume = Clamp(shown, 0, 100);
  m_pVolume->SetScrollPos(m_nVolume, true);
  m_pVolumeText->setText(QString::asprintf("%d%%", m_nVolume));
}

void CPlaybackConsoleDlg::OnVolumeScroll(int code, int pos) {
  int v = m_pVolume->GetScrollPos();
  switch (code) {
    case kScrollLineLeft: v -= 1; break;
    case kScrollLineRight: v += 1; break;
    case kScrollPageLeft: v -= kVolumePage; break;
    case kScrollPageRight: v += kVolumePage; break;
    case kScrollThumbPosition:
    case kScrollThumbTrack: v = pos; break;
    default: return;
  }
  v = Clamp(v, 0, 100);
  CMidiDevices& devices = m_doc.Env().Devices;
  const int port = int(m_pPort->GetItemData(m_pPort->GetCurSel()));
  for (int p = 0; p < devices.PortCount(); ++p) {
    if (!(devices.m_dwOutputDevs >> p & 1)) continue;
    if (port != kAllPorts && port != p) continue;
    // With All selected, every enabled port gets the same level, so differences between ports are
    // lost.
    devices.Port(p).aLevels[0] = devices.Port(p).aLevels[1] = uint8_t(v);
    // Port 2 at volume 80 gives 0x2050, and the master word becomes 0x85002050.
    const uint32_t value = uint32_t(p) << 12 | uint32_t(v);
    // Both sides of a device that has them (the L and R choice stays on both), then the
    // master volume.
    if (devices.Port(p).bSideVolumes) {
      m_doc.MidiMessage(kWordLeftVolume | value, 0);
      m_doc.MidiMessage(kWordRightVolume | value, 0);
    }
    m_doc.MidiMessage(kWordDeviceVolume | value, 0);
  }
  // Reads back the levels just stored, so the loop has to be finished first.
  ShowVolume();
  m_doc.WriteLevelsToScore();
}

void CPlaybackConsoleDlg::OnPortChange() { ShowVolume(); }

void CPlaybackConsoleDlg::OnTransposeChange() {
  const int v = int(m_pTranspose->GetItemData(m_pTranspose->GetCurSel()));
  m_nTranspose = v;
  m_doc.m_nGeneralValue = uint8_t(int8_t(v));
  // The cast to a byte keeps a negative value's sign bits out of the key field: -3 is 0xFD and the
  // word 0x82FFF0FD.
  m_doc.MidiMessage(kWordTranspose | uint32_t(kEveryKey) << 12 | uint8_t(int8_t(v)), 0);
  m_doc.WriteLevelsToScore();
}

// Line and page steps move by the length of the measure at the present position, or of eight such
// measures, not to measure starts. With an empty measure map the unit is one tick.
void CPlaybackConsoleDlg::OnPositionScroll(int code, int pos) {
  const CMeasureMap& map = m_doc.m_MeasureMap;
  int32_t time = m_pPosition->GetPos();
  const int m = map.GetCount() ? std::max(0, map.FindMeasure(time)) : -1;
  const int32_t measure = m >= 0 ? std::max<int32_t>(1, map.GetMeasureLength(m)) : 1;
  int32_t lo = 0, hi = 0;
  m_pPosition->GetRange(&lo, &hi);
  switch (code) {
    case kScrollLineLeft: time -= measure; break;
    case kScrollLineRight: time += measure; break;
    case kScrollPageLeft: time -= kMeasurePage * measure; break;
    case kScrollPageRight: time += kMeasurePage * measure; break;
    case kScrollThumbTrack:
      // Only the text follows the thumb while it is held.
      m_bDragging = true;
      // The thumb position is in the bar's scaled units; the shift turns it into ticks. With a
      // shift of 2, position 1000 is tick 4000.
      ShowPositionText(pos << m_pPosition->Shift());
      return;
    case kScrollThumbPosition:
      time = pos << m_pPosition->Shift();
      m_bDragging = false;
      m_nSkip = kSkipAfterDrag;
      break;
    case kScrollLeft: time = lo; break;
    case kScrollRight: time = hi; break;
    default: return;
  }
  // std::clamp needs its bounds in order, hence the upper bound is never less than lo.
  time = std::clamp(time, lo, std::max(lo, hi));
  m_pPosition->SetPos(time, true);
  ShowPositionText(time);
  ApplyPosition(time);
}

// Without a playback object the time is only stored in the document. A running recorder takes it
// itself, as step position or as a restart of recording there. Otherwise the player is located,
// after being started if it was idle.
void CPlaybackConsoleDlg::ApplyPosition(int32_t time) {
  CSequencePlayback* playback = CSequencePlayback::Of(m_doc);
  if (!playback) {
    m_doc.m_nPlayTime = time;
    return;
  }
  if (playback->m_Recorder.IsRunning()) {
    playback->m_Recorder.SetStepPosition(time);
    return;
  }
  if (playback->m_Player.IsIdle()) CSequenceTransport(*playback).StartPlay(nullptr, true, false, false);
  playback->m_Player.Locate(time);
}

void CPlaybackConsoleDlg::OnTransport(int id) {
  CSequencePlayback* playback = CSequencePlayback::Of(m_doc);
  if (!playback) return;
  CSequenceTransport transport(*playback);
  switch (id) {
    case IDC_REWIND: transport.Rewind(); break;
    case IDC_STOP: transport.Stop(); break;
    case IDC_PLAY:
      transport.TogglePlay(false);
      RefreshStrips();
      break;
    case IDC_RECORD: transport.ToggleRecord(kTrackCurrent); break;
    default: break;
  }
  // Reads the engines' state right after the command, so the buttons are correct without waiting
  // for a notification.
  NotifyTransport(kNotifyEngineState, 0);
}

void CPlaybackConsoleDlg::RefreshStrips() {
  if (m_pPanel) m_pPanel->ResendSettings();
}

void CPlaybackConsoleDlg::OnDefault() {
  // A score's sequence is built again from the reset score at the end, which drops edits made
  // by hand: asked before anything changes.
  const bool rebuild = m_doc.MayDropHandEdits(true);
  const int32_t time = CurrentTime();
  m_doc.ResetChannelStates(true);
  // Written at the start of the song, not at the current position; skipped when no opening tempo
  // could be read.
  if (m_nOpeningTempo) WriteTempo(MicrosForTempo(m_nOpeningTempo, m_nDenominatorCode), 0, rebuild);
  m_doc.m_Song.UpdateTimeBase(time, 0, 0, 0);
  // SetTempo divides by the display factor, so it is multiplied in here. It must not write,
  // because the line above has already dealt with the stored tempo.
  SetTempo(double(m_nOpeningTempo) * DisplayFactor(), false);
  m_doc.MidiMessage(kWordConsoleDefaults, 0);
  // The score's voices take their defaults too, else its next rebuild brings the old
  // channels, mutes and levels back.
  if (ScoreMidi().ResetScoreVoices(m_doc)) {
    // The score is marked modified even when its sequence may not be rebuilt, since its voices
    // have changed.
    if (CDocumentBase* score = m_doc.GetScoreDocument()) score->SetModifiedFlag(true);
    if (rebuild) m_doc.RefreshFromScore(false, false);
  }
  // Ports that are not enabled are reset too. This has to precede ShowVolume, which reads these
  // levels.
  for (int p = 0; p < m_doc.Env().Devices.PortCount(); ++p)
    m_doc.Env().Devices.Port(p).aLevels[0] = m_doc.Env().Devices.Port(p).aLevels[1] = 100;
  ShowVolume();
  if (m_pPanel) m_pPanel->RefreshStrips(kEveryKey, kStripNameLabel, kStripTranspose);
  if (onMoved) onMoved(pos());
}

// The Close button, Escape in the strip panel and cancelling the dialog all end here.
void CPlaybackConsoleDlg::OnCloseButton() {
  m_doc.m_bConsoleShown = false;
  hide();
  // Closing is closing: a sequence shown in windows of its own stays a sequence. Only one
  // opened to be heard and then made a score (no window of its own, no score yet) is
  // converted as its console closes.
  const bool convert = !m_doc.GetScoreDocument() && !m_doc.HasSequenceViews();
  if (onClosed) onClosed(convert);
}

void CPlaybackConsoleDlg::OnCancel() { OnCloseButton(); }

void CPlaybackConsoleDlg::moveEvent(QMoveEvent* e) {
  CDialog::moveEvent(e);
  if (m_bInitialised && onMoved) onMoved(pos());
}

void CPlaybackConsoleDlg::mousePressEvent(QMouseEvent* e) {
  // The whole background drags the console.
  if (e->button() == Qt::LeftButton) m_dragStart = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CPlaybackConsoleDlg::mouseMoveEvent(QMouseEvent* e) {
  // Move events carry no single button, so the set of held buttons is tested.
  if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - m_dragStart);
}

}  // namespace vuvoze
