/*
 * Builds a page of generated notes, recognises it, and keeps the score as VEZ bytes next to the
 * rectangles of its staves and chord columns. Each PlacedScore decodes those bytes into a store of
 * its own, so placements into different copies do not affect one another. Place lends a word list
 * to the shared page object, runs the placement on part 0, page 0, and takes back what is left.
 * The reading methods then go to a staff through OnStaff and walk its records with a cursor on
 * kReadRow.
 */
#include "recognition/placement_page.h"

#include <cstring>
#include <exception>
#include <utility>

#include "editor/store_services.h"
#include "pagegen/note_page.h"
#include "platform/core/ui.h"
#include "platform/core/ui_recorder.h"
#include "recognition/driver/page_text.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognize_page.h"
#include "scorecontext/lyric_text.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "store/chord_cursors.h"
#include "store/markings.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/text_pool.h"

namespace vuvoze::test {
namespace {

// Three systems of one staff, of quarter to whole notes: every staff has its chord columns,
// and the gaps between staves hold no ink but the notes' own (no lines a hyphen or an
// extender line could be taken from).
constexpr const char* kRecipe = "kind=values systems=3 measures=4 seed=11";
// The row the fixture reads the score on (the placement writes on row 0).
constexpr int kReadRow = 1;

// Calls f(system, staff) with the row on every staff of the first part's first page, in order.
template <typename F>
void ForEachPageStaff(ScoreHeader* h, int row, F f) {
  // f gets no arguments: it finds its staff through the row, which stands on that staff during the
  // call. Each successful step down is undone before the next sibling is visited, and a failed one
  // ends only its own loop, so the system is still left when a staff cannot be reached.
  if (!h || !LeaveToHeader(h, row) || !GoToPart(h, row, 0) || !GoToPage(h, row, 0)) return;
  const int systems = GetSystemCount(h, row);
  for (int sys = 0; sys < systems; ++sys) {
    if (!GoToSystem(h, row, sys)) break;
    const int count = GetStaffCount(h, row);
    for (int st = 0; st < count; ++st) {
      if (!GoToStaff(h, row, st)) break;
      f();
      LeaveStaff(h, row);
    }
    LeaveSystem(h, row);
  }
}

// Column rectangles are relative to the staff's top left corner. With a staff at left 100, a
// column from 40 to 60 lies at 140 to 160 on the page.
textocr::TextRect PageRect(const Rect& r, const Rect16& staff) {
  return {r.left + staff.left, r.top + staff.top, r.right + staff.left, r.bottom + staff.top};
}

}  // namespace

PlacementPage::PlacementPage() {
  // Declared before the scope object that refers to it, so it is destroyed after it.
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  try {
    const pagegen::NotePage notes = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(kRecipe));
    m_dib = pagegen::RecognitionDib(*notes.page.image);
    m_width = ImgGetWidth(notes.page.image.get());
    m_height = ImgGetHeight(notes.page.image.get());
  } catch (const std::exception&) {
    // m_ok is still false here, and the score, staves and columns are empty.
    return;
  }
  // The pixels come from m_dib through pDibHeader. That buffer is a member declared before m_page,
  // so it outlives both this job and the page object.
  RecognitionJob job{};
  std::strcpy(job.imagePath, "/scans/placement.tif");
  job.imageNumber = 1;
  job.pDibHeader = m_dib.data();
  job.options = kRecogLyricsUnderLastStaff;
  CScoreStore* store = CreateScoreStore();
  if (!store) return;
  ScoreHeader* header = InitScoreStore(store);
  bool recognised = false;
  if (header && InsertPart(store, header, 0, "Part", "P")) {
    CScoreContext context(store, header, &EditorStoreServices());
    if (RecognizePage(store, header, &job, &context) == kPageRecognized) {
      DrumTrackList drums;
      // Encoded before any words are placed, so every copy loaded from these bytes starts without
      // them.
      recognised = EncodeVEZ(context, drums, m_score);
      ForEachPageStaff(header, kReadRow, [&] {
        const Rect16 staff = *GetStaffRect(header, kReadRow);
        m_staves.push_back({staff.left, staff.top, staff.right, staff.bottom});
        std::vector<textocr::TextRect> columns;
        CVrteCursor cursor(&context, kReadRow, -1);
        for (int at = cursor.Next(); at >= 0; at = cursor.Next()) {
          Rect r;
          // Verse and VerseFormats skip columns by the same GetColumnRecord test, so their entries
          // line up with these as long as GetColumnRect succeeds too.
          if (cursor.GetColumnRecord() && cursor.GetColumnRect(&r)) columns.push_back(PageRect(r, staff));
        }
        m_columns.push_back(std::move(columns));
      });
    }
  }
  // The context that uses the store has already gone out of scope with the block above.
  DestroyScoreStore(store);
  // The page object as the text step finds it: its size and run forms set up.
  m_ok = recognised && !m_staves.empty() && AnalysePage(m_page, job, 1) != 0;
}

PlacedScore::PlacedScore(const PlacementPage& page) {
  m_store = CreateScoreStore();
  if (!m_store) return;
  // There is no header yet: loading the file supplies the score, which is why m_ok also asks for
  // GetScore.
  m_context = std::make_unique<CScoreContext>(m_store, nullptr, &EditorStoreServices());
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  m_ok = LoadVEZFromMemory(*m_context, m_drums, page.ScoreFile(), "placement.vez") && m_context->GetScore();
}

PlacedScore::~PlacedScore() {
  // Members are destroyed only after this body, so without the reset the context would outlive its
  // store.
  m_context.reset();
  if (m_store) DestroyScoreStore(m_store);
}

// The list is taken by value, so the splice empties this copy and not the caller's. A second call
// on the same object writes into the score the first one changed. Returns -1 when the score was
// not loaded.
int PlacedScore::Place(PlacementPage& page, textocr::CTextRecognizer::WordList words, bool lyricsUnderLastStaff) {
  if (!m_ok) return -1;
  auto text = std::make_unique<PageText>();
  text->reader.Init();
  // Spliced in, so that the recognizer's positions (on the list's end) stay its own.
  text->reader.Words().splice(text->reader.Words().end(), words);
  page.Page().SetText(std::move(text));
  PageWriteTarget target;
  target.store = m_store;
  target.header = m_context->GetScore();
  target.context = m_context.get();
  target.partIndex = 0;
  target.pageIndex = 0;
  const int result = PlaceRecognizedText(page.Page(), target, lyricsUnderLastStaff);
  // Copied before SetText(nullptr) drops the text, which leaves the page ready for another
  // placement.
  m_left = page.Page().Text()->reader.Words();
  page.Page().SetText(nullptr);
  return result;
}

bool PlacedScore::OnStaff(int staff) {
  ScoreHeader* h = m_ok ? m_context->GetScore() : nullptr;
  if (!h || staff < 0 || !LeaveToHeader(h, kReadRow) || !GoToPart(h, kReadRow, 0) || !GoToPage(h, kReadRow, 0))
    return false;
  const int systems = GetSystemCount(h, kReadRow);
  for (int sys = 0, first = 0; sys < systems; ++sys) {
    if (!GoToSystem(h, kReadRow, sys)) return false;
    const int count = GetStaffCount(h, kReadRow);
    // first counts the staves of the systems already passed. With systems of 2 and 3 staves, staff
    // 3 fails 3 < 2, first becomes 2, then 3 < 5 holds and the row goes to staff 1 of the second
    // system. The row stays there for the caller's cursor; the next call starts again from the
    // header.
    if (staff < first + count) return GoToStaff(h, kReadRow, staff - first);
    first += count;
    LeaveSystem(h, kReadRow);
  }
  return false;
}

std::vector<std::string> PlacedScore::Verse(int staff, int v) {
  std::vector<std::string> out;
  if (!OnStaff(staff)) return out;
  const uint8_t format = ScoreVerseFormat(m_context->GetScore());
  CVrteCursor cursor(m_context.get(), kReadRow, -1);
  for (int at = cursor.Next(); at >= 0; at = cursor.Next())
    if (cursor.GetColumnRecord()) out.push_back(CLyricText(cursor.GetLyric(), format).GetVerse(v));
  return out;
}

std::vector<int> PlacedScore::VerseFormats(int staff, int v) {
  std::vector<int> out;
  if (!OnStaff(staff)) return out;
  const uint8_t format = ScoreVerseFormat(m_context->GetScore());
  CVrteCursor cursor(m_context.get(), kReadRow, -1);
  for (int at = cursor.Next(); at >= 0; at = cursor.Next()) {
    if (!cursor.GetColumnRecord()) continue;
    const CLyricText lyric(cursor.GetLyric(), format);
    // A column with fewer verses still adds an entry, which keeps the result indexed by column.
    out.push_back(v < lyric.GetVerseCount() ? lyric.GetVerseFormat(v) : 0);
  }
  return out;
}

std::vector<std::string> PlacedScore::Texts(int staff) {
  std::vector<std::string> out;
  if (!OnStaff(staff)) return out;
  CTextCursor cursor(m_context.get(), kReadRow, -1);
  for (int at = cursor.FindNext(kTagText); at >= 0; at = cursor.FindNext(kTagText)) {
    out.push_back(CLyricText(cursor.GetText(), kSyllableWordEnd).GetVerse(0));
    // Steps off the text just read, so that the search goes on beyond it.
    if (cursor.Next() < 0) break;
  }
  return out;
}

std::vector<int> PlacedScore::TempoWords(int staff) {
  std::vector<int> out;
  if (!OnStaff(staff)) return out;
  CSymbolCursor cursor(m_context.get(), kReadRow, -1);
  // The code byte is read only from records of the tempo word kind, since the offset belongs to
  // their layout.
  for (int at = cursor.Next(); at >= 0; at = cursor.Next())
    if (GetKindOfTag(cursor.GetRecord()) == SK_TEMPO_WORD)
      out.push_back(RecU8(cursor.GetRecord(), kTempoWordCodeOffset));
  return out;
}

}  // namespace vuvoze::test
