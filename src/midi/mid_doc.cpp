#include "midi/mid_doc.h"

#include "midi/services.h"
#include "platform/core/messages.h"

namespace vuvoze {

bool CMidDoc::s_bAllowOverlapDefault = false;

CMidDoc::CMidDoc() : m_bAllowOverlap(s_bAllowOverlapDefault) {}

CMidDoc::~CMidDoc() {
  // The engines stop and let go of the song before it is emptied.
  m_pPlayback.reset();
  m_Song.Clear();
  m_MeasureMap.RemoveAll();
}

void CMidDoc::UpdateViews(IDocumentObserver* sender, long hint, CMidUpdateHint* record) {
  if (m_bHoldNotify) return;
  UpdateAllViews(sender, hint, record);
}

int CMidDoc::RebuildMeasureMap() {
  m_nTimeEnd = m_nTimeOrigin + m_nSongLength;
  if (!m_Song.BuildMeasureMap(m_MeasureMap)) return 0;
  m_nTimeEnd = m_nTimeOrigin + m_MeasureMap.GetEndTime();
  return 1;
}

int CMidDoc::ExtendMeasureMap() {
  m_nTimeEnd = m_nTimeOrigin + m_nSongLength;
  if (!m_MeasureMap.ExtendToTime(m_nSongLength)) return 0;
  m_nTimeEnd = m_nTimeOrigin + m_MeasureMap.GetEndTime();
  return 1;
}

int32_t CMidDoc::SnapTime(int32_t time) const {
  if (!m_bSnap || m_nSnapTicks == 0) return time;
  int index = m_MeasureMap.FindMeasure(time);
  return RoundToGrid(time, index < 0 ? time : m_MeasureMap.GetMeasureStart(index), m_nSnapTicks);
}

int32_t CMidDoc::SnapTimeUp(int32_t time) const {
  if (!m_bSnap || m_nSnapTicks == 0) return time;
  int index = m_MeasureMap.FindMeasure(time);
  return RoundUpToGrid(time, index < 0 ? time : m_MeasureMap.GetMeasureStart(index), m_nSnapTicks);
}

int CMidDoc::GetOutputTransposition(uint16_t key) const {
  return key < kChannelStateCount ? m_ChannelStates[key].nTranspose : 0;
}

MeasureTimeBase CMidDoc::GetMeasureTimeBase() const {
  MeasureTimeBase base;
  base.absolute = m_bAbsoluteTime;
  if (m_nTicksPerWhole[1]) base.perWhole = m_nTicksPerWhole[1];
  if (m_nTicksPerSecond[1]) base.perSecond = m_nTicksPerSecond[1];
  return base;
}

int CMidDoc::SaveMode() const {
  int mode = m_Song.m_Header.m_wFormat != 0 ? kWriteFormat1 : kWriteFormat0;
  return mode + (m_Song.m_ChunkInfo.cksize != 0 ? 2 : 0);
}

bool CMidDoc::SaveMidiFile(const std::string& path, int mode) {
  if (!m_Song.WriteMidiFile(path, mode)) return false;
  SetModifiedFlag(false);
  return true;
}

bool CMidDoc::OnOpenDocument(const std::string& path) {
  DeleteContents();
  // Nothing half-read reaches the document: a failed read leaves it empty.
  if (!m_Song.ReadMidiFile(path)) {
    DeleteContents();
    return false;
  }
  // A file without tracks opens as an empty sequence: one track to hold its tempo and metre.
  if (m_Song.GetTrackCount() == 0) m_Song.AppendTrack(std::make_unique<CMidiTrack>());
  if (!RebuildMeasureMap()) {
    DeleteContents();
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

bool CMidDoc::CountFollowMessage(uint32_t) {
  ++m_nFollowPending;
  if (m_bFollowPost && m_nFollowPending >= kFollowStopPending) {
    m_bFollowPost = false;
    if (m_pLinkedScore && m_hFollowWnd) PostMessage(m_hFollowWnd, WM_FOLLOW_STOP, 0, intptr_t(m_lLastFollowPos));
  }
  return m_bFollowPost;
}

bool CMidDoc::AckFollowMessage(uint32_t) {
  if (m_nFollowPending > 0) --m_nFollowPending;
  if (!m_bFollowPost && m_nFollowPending <= kFollowResumePending) m_bFollowPost = true;
  return m_bFollowPost;
}

bool CMidDoc::OnSaveDocument(const std::string& path) { return SaveMidiFile(path, SaveMode()); }

void CMidDoc::DeleteContents() {
  m_Song.Clear();
  m_MeasureMap.RemoveAll();
  m_nSongLength = 0;
}

}  // namespace vuvoze
