#pragma once
// What a score view needs of the program around it, handed to every view by the program (and
// made up by tests): the palette set, the settings blocks the view reads and changes, and the
// few questions only the shell can answer. It outlives every view.

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/emf_doc.h"
#include "platform/gfx/font_faces.h"

class QObject;
class QPrinter;
class QWidget;

namespace vuvoze {

class CEMFDoc;
class CGrCtPane;
class CPageImage;
class CPaletteSet;
class CScoreContext;
class CZoomWnd;

struct CScoreViewEnvironment {
  CPaletteSet* palettes = nullptr;
  // The program's Zoom Window (made with the first score view); null: the program has none.
  CZoomWnd* zoomWnd = nullptr;
  // The VEZView block (176 bytes), the image-view block (2 bytes) and the Application block
  // (28 bytes), little-endian.
  uint8_t* vezView = nullptr;
  uint8_t* imageView = nullptr;
  uint8_t* appSettings = nullptr;
  // The application's flag word (a new score is being built while any of 0xA033 is set).
  std::function<uint32_t()> appFlags;
  // Clears bits of that word.
  std::function<void(uint32_t bits)> clearAppFlags;
  // The kind of target Go To opens on (0 score part, 1 page, 2 measure), kept for the run.
  int goToKind = 1;
  // The folder the last PDF of a score went to, kept for the run: where Print to PDF starts
  // for a score that has no folder of its own yet.
  std::string pdfFolder;
  // Asks for a colour starting from start; none when cancelled.
  std::function<std::optional<QColor>(QColor start)> chooseColor;
  // Whether Shift and Ctrl are both held (the variants of a few commands); whether Ctrl is.
  std::function<bool()> shiftCtrlHeld;
  std::function<bool()> ctrlHeld;
  // The program's printer with the page set up in Print Setup, which Print and Print Preview
  // start from; none: every print starts from a printer of its own.
  std::function<QPrinter*()> printer;

  // The score's sequence as the follow display and the view's activation reach it (the
  // program's playback; tests give their own). Each may be empty: nothing is acknowledged,
  // the sequence counts as idle, an activation hands nothing over.
  // A follow message the view handled, acknowledged to doc's sequence (its flow control).
  std::function<void(CEMFDoc& doc, uint32_t message)> ackFollowMessage;
  // Whether doc's sequence neither plays nor records.
  std::function<bool(CEMFDoc& doc)> isSequenceIdle;
  // The view became the active view of doc: from now on it receives the follow messages of
  // doc's sequence (another score's playback stops first; the console turns to doc).
  std::function<void(CEMFDoc& doc, QObject* view)> viewActivated;
  // Pauses doc's sequence while it plays (an edit begun on the score while it plays).
  std::function<void(CEMFDoc& doc)> pauseSequence;
  // The pointer went onto another staff of doc: MIDI thru plays on this output device and
  // channel from now on; 255 for both when the staff's first voice has none of its own (the
  // score's defaults then).
  std::function<void(CEMFDoc& doc, int device, int channel)> hoverStaff;
  // The graphical controllers over the staves (filled and line view): a pane of kind
  // (velocity or tempo) as a child window of view for the staff of key, whose walks use the
  // editor's row 3; lineView: the staff shows through its plot. edited is called when a stroke
  // changed its points. None: the program shows no panes over the staves.
  std::function<std::unique_ptr<CGrCtPane>(QWidget* view, CScoreContext& editor, uint32_t key, int kind, bool lineView,
                                           std::function<void(CGrCtPane&)> edited)>
      makeControllerPane;
  // Shows the Text and Controllers tool bar when it is hidden (Filled and Line View are drawn
  // on with its tools). None: the program has no such bar.
  std::function<void()> showControllerBar;
  // View > Associate Image Files: the dialog on the score's pages (one entry each, changed in
  // place) of a score of `parts` score-parts; true on OK. None: the command does nothing.
  std::function<bool(std::vector<CEMFDoc::PageImageEntry>& pages, int parts)> associateImages;
  // View > Image Information: the information dialog of a page image loaded from file (page
  // `number` of it). None: the command does nothing.
  std::function<void(const CPageImage& image, const std::string& file, int number)> showPageImageInfo;
  // View > Chord Symbols > Fonts...: the font dialog with its colour, on a LOGFONT and a
  // colour (COLORREF); true on OK. None: the command does nothing.
  std::function<bool(LogFont* font, uint32_t* colour)> chooseFont;
  // Draws the VEZ tool bar's voice buttons for voice (1 to 4, 5 all) and whether voices other
  // than it are shown in colour; none: the program has no such bar.
  std::function<void(int voice, bool othersVisible)> showVoiceState;
};

// Little-endian fields of a settings block.
inline uint32_t BlockDword(const uint8_t* b, int at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline void SetBlockDword(uint8_t* b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline uint16_t BlockWord(const uint8_t* b, int at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline void SetBlockWord(uint8_t* b, int at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

}  // namespace vuvoze
