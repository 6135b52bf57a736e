// The windows of a sequence and the sequence itself: a sequence stays open while any window
// shows it and closes with its last one, whatever kind that window is, asking about its changes
// once.

#include <QCoreApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/program_sequencer.h"
#include "midi/mid_doc.h"
#include "midi/midi_track.h"
#include "platform/core/ui.h"
#include "platform/gui/frame.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t kFileCloseCommand = 57602;  // the frame's File > Close

using SequenceWindows = AppTest;

const char* KindName(int kind) {
  switch (kind) {
    case kViewPianoRoll:
      return "piano roll";
    case kViewEventList:
      return "event list";
    case kViewOverview:
      return "overview";
    case kViewKaraoke:
      return "karaoke";
    default:
      return "?";
  }
}

// Every view kind of a sequence open at once, closed one by one with File > Close in every
// order: the document goes with the last window, the question about its changes comes once,
// and after No the file opens again as it is on disk (the discarded edit nowhere in memory).
TEST_F(SequenceWindows, ASequenceClosesWithItsLastWindowWhateverItsKind) {
  ASSERT_TRUE(Start());
  const std::string path = MakeEightQuarters().string();
  std::vector<int> order = {kViewPianoRoll, kViewEventList, kViewOverview, kViewKaraoke};
  std::sort(order.begin(), order.end());
  auto frameOf = [&](CMidDoc& doc, int kind) -> CMDIChildWnd* {
    for (CMDIChildWnd* child : Frame().ChildFrames()) {
      CView* view = child->GetActiveView();
      auto* seq = dynamic_cast<ISequenceView*>(view);
      if (view && seq && view->GetDocument() == &doc && seq->GetViewKind() == kind && child->isVisible()) return child;
    }
    return nullptr;
  };
  do {
    std::string name;
    for (int kind : order) name += std::string(name.empty() ? "" : ", ") + KindName(kind);
    SCOPED_TRACE("closed in the order " + name);
    m_ui.Clear();
    auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Texts().empty()) << "a sequence closed before opens afresh, with no question";
    const size_t tracks = doc->m_Song.m_Tracks.size();
    // An edit to discard.
    ASSERT_NE(doc->m_Song.AddTrack(true, kNoTrack, true, true), kNoTrack);
    doc->SetModifiedFlag(true);
    // The window the file opened in is a piano roll of its track; the other kinds beside it.
    const int track = dynamic_cast<ISequenceView*>(doc->Views().front())->GetViewTrack();
    for (int kind : {kViewEventList, kViewOverview, kViewKaraoke})
      ASSERT_TRUE(doc->OpenView(kind, kind == kViewEventList ? track : kNoTrack)) << KindName(kind);
    for (int kind : order) ASSERT_NE(frameOf(*doc, kind), nullptr) << KindName(kind) << " is not open";

    m_ui.Answer(kIdNo);
    for (int kind : order) {
      CMDIChildWnd* frame = frameOf(*doc, kind);
      ASSERT_NE(frame, nullptr) << KindName(kind) << " closed before its turn";
      Frame().MdiArea()->setActiveSubWindow(frame);
      ASSERT_EQ(Frame().MDIGetActive(), frame);
      ASSERT_TRUE(Frame().route(kFileCloseCommand)) << KindName(kind);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (kind != order.back()) {
        ASSERT_EQ(App().CountOpenDocuments(kMaskSequencer), 1) << "the sequence closed with a window left";
      }
    }
    EXPECT_EQ(Texts(), std::vector<std::string>{"Save changes to eight.mid?"});
    EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 0);
    EXPECT_TRUE(std::none_of(documents::All().begin(), documents::All().end(), [](CDocumentBase* d) {
      return dynamic_cast<CMidDoc*>(d) != nullptr;
    })) << "no sequence is left in memory";
    EXPECT_TRUE(Frame().ChildFrames().empty());
    EXPECT_EQ(App().Services().Sequencer().Console(), nullptr) << "the console went with the sequence";

    // Open again, the file is as it was saved.
    m_ui.Clear();
    doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(doc->m_Song.m_Tracks.size(), tracks) << "the discarded track came back";
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(Frame().route(kFileCloseCommand));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(App().CountOpenDocuments(kMaskSequencer), 0);
  } while (std::next_permutation(order.begin(), order.end()));
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
