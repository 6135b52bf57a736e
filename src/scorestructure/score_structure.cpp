/*
 * Turns open score documents into a grid of documents, score parts, parts and voices, and turns an
 * edited grid back into a description of the scores to build. Filling makes each item its own
 * origin, notes in one map per column what its id stands for, and ends with a copy of the whole
 * grid. BuildScoreStructure follows an item's origin into that copy and on through the maps, so
 * the source is found whatever parent the item has now. The queries on the description then tell
 * where an element's data comes from and whether it can be taken over in one piece.
 */
#include "scorestructure/score_structure.h"

#include <algorithm>
#include <stdexcept>

#include "convert/voice_settings.h"
#include "document/emf_doc.h"
#include "editor/draw_settings.h"
#include "platform/core/document.h"
#include "platform/core/resources.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "structure/instrument_text.h"

namespace vuvoze {
namespace {

constexpr int kVoiceNameChars = 127;
constexpr int kNameSetGeneralMidi = 0;

// Null both for a null document and for one without an editor, so callers need a single test.
CScoreEditor* EditorOf(CEMFDoc* doc) { return doc ? doc->m_pEditor.get() : nullptr; }

// The initial item with that id in column c; throws when there is none, since every origin
// and parent of a grid the dialog hands back names one.
const StructureItem& InitialItem(const StructureGrid& initial, int c, int id) {
  const int at = initial.m_aColumns[c].FindById(id);
  if (at < 0) throw std::invalid_argument("structure item names no initial item");
  return initial.m_aColumns[c].m_aItems[at];
}

// Uses find because the maps are const and a missing key has to throw; a default value of 0 would
// pass for a real staff or voice number.
template <typename Map>
auto Lookup(const Map& map, int key) {
  const auto it = map.find(key);
  if (it == map.end()) throw std::invalid_argument("structure item has no source");
  return it->second;
}

// The items of column c whose parent is `parent`, in row order.
std::vector<const StructureItem*> ChildrenOf(const StructureGrid& grid, int c, int parent) {
  // The pointers lead into the grid's own items, so the result is good only while that column is
  // left unchanged.
  std::vector<const StructureItem*> out;
  for (const StructureItem& item : grid.m_aColumns[c].m_aItems)
    if (item.m_nParent == parent) out.push_back(&item);
  // The sort is stable: items that share a row number keep their order in the column.
  std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->m_nRow < b->m_nRow; });
  return out;
}

// The item of column c and its descendants are the initial item `original` and its own, each
// under its own name and in its own order.
bool SameAsInitial(const StructureGrid& grid, const StructureGrid& initial, int c, const StructureItem& item,
                   const StructureItem& original) {
  // Row numbers are not compared, only the order they produce. If staves 4 and 5 were swapped, the
  // item with origin 5 is paired with initial item 4 and the test fails here.
  if (item.m_nOrigin != original.m_nId || item.m_strName != original.m_strName) return false;
  // The last column has no children, which ends the recursion.
  if (c + 1 >= kStructureColumns) return true;
  const auto now = ChildrenOf(grid, c + 1, item.m_nId);
  const auto before = ChildrenOf(initial, c + 1, original.m_nId);
  if (now.size() != before.size()) return false;
  for (size_t i = 0; i < now.size(); ++i)
    if (!SameAsInitial(grid, initial, c + 1, *now[i], *before[i])) return false;
  return true;
}

}  // namespace

// ---- queries --------------------------------------------------------------------------------

CScoreEditor* StructureVoice::GetSourceEditor() const { return EditorOf(m_pSourceDoc); }

CScoreEditor* StructurePart::GetSourceEditor(int* part, int* staff) const {
  // Editor, part and staff are taken from the same element, so the three can be used together to
  // enter the source score.
  if (CScoreEditor* editor = EditorOf(m_pSourceDoc)) {
    *part = m_nSourcePart;
    *staff = m_nSourceStaff;
    return editor;
  }
  for (const StructureVoice& voice : m_Voices) {
    if (CScoreEditor* editor = voice.GetSourceEditor()) {
      *part = voice.m_nSourcePart;
      *staff = voice.m_nSourceStaff;
      return editor;
    }
    *part = -1;
    *staff = -1;
  }
  *part = -1;
  *staff = -1;
  return nullptr;
}

bool StructurePart::IsFromOneStaff(bool own) const {
  // Besides answering for an empty part, this keeps front() from being called on an empty vector.
  if (m_Voices.empty()) return true;
  // A part with source staff 1 whose voices all come from staff 2 of the same score part fails
  // with own set and passes without it.
  const int staff = own ? m_nSourceStaff : m_Voices.front().m_nSourceStaff;
  for (const StructureVoice& voice : m_Voices)
    if (voice.m_pSourceDoc != m_pSourceDoc || voice.m_nSourcePart != m_nSourcePart || voice.m_nSourceStaff != staff)
      return false;
  return true;
}

CScoreEditor* StructureScorePart::GetSourceEditor(int* part) const {
  if (CScoreEditor* editor = EditorOf(m_pSourceDoc)) {
    *part = m_nSourcePart;
    return editor;
  }
  // The nested call writes *part itself; the staff it finds is of no interest at this level.
  for (const StructurePart& p : m_Parts) {
    int staff = -1;
    if (CScoreEditor* editor = p.GetSourceEditor(part, &staff)) return editor;
  }
  *part = -1;
  return nullptr;
}

bool StructureScorePart::IsWholeCopy(bool own) const {
  if (m_Parts.empty()) return true;
  const int part = own ? m_nSourcePart : m_Parts.front().m_nSourcePart;
  // The document is compared with the score part's own in both modes, so a score part without a
  // source fails as soon as one of its parts has one.
  for (const StructurePart& p : m_Parts)
    if (p.m_pSourceDoc != m_pSourceDoc || p.m_nSourcePart != part || !p.IsFromOneStaff(own)) return false;
  return true;
}

CScoreEditor* StructureDocument::GetSourceEditor() const {
  if (CScoreEditor* editor = EditorOf(m_pSourceDoc)) return editor;
  for (const StructureScorePart& s : m_ScoreParts) {
    int part = -1;
    if (CScoreEditor* editor = s.GetSourceEditor(&part)) return editor;
  }
  return nullptr;
}

// ---- filling the grid -----------------------------------------------------------------------

std::vector<CEMFDoc*> OpenScoreDocuments() {
  std::vector<CEMFDoc*> out;
  for (CDocumentBase* doc : documents::All())
    if (doc->KindBit() & kScoreDocumentKind)
      if (auto* score = dynamic_cast<CEMFDoc*>(doc)) out.push_back(score);
  return out;
}

uint32_t StructureVoiceColour(ScoreHeader* h, int row, int staff, int voice) {
  const CDrawSettings settings = CDrawSettings::Of(h);
  // Scheme 1 colours by voice number and scheme 2 by the instrument the staff entry gives the
  // voice; other values get the default colour.
  switch (settings.ColourScheme()) {
    case 1:
      return settings.m_aVoice[voice & 3];
    case 2: {
      const PartStaves* staves = GetRowPartStaves(h, row);
      // A row without part staves or a staff number outside the list falls back to the default
      // colour, as does an instrument index beyond the table below.
      if (!staves || staff < 0 || staff >= staves->m_List.Count()) return settings.m_crDefault;
      const int instrument = staves->m_List.m_aEntry[staff].m_aInstrument[voice & 3];
      if (instrument >= h->m_Instruments.Count()) return settings.m_crDefault;
      return h->m_Instruments.m_aEntry[instrument].m_dwColor;
    }
    default:
      return settings.m_crDefault;
  }
}

CStructureSources::CStructureSources(StructureGrid& grid, std::span<CEMFDoc* const> documents,
                                     const CInstrumentNames& names) {
  for (CEMFDoc* doc : documents) FillDocument(grid, doc, names);
  // Copied after the last document is in, so that items of every document can be found as origins.
  // The maps keep plain pointers, so the documents have to outlive this object.
  m_Initial.CopyColumns(grid);
}

void CStructureSources::FillDocument(StructureGrid& grid, CEMFDoc* doc, const CInstrumentNames& names) {
  CScoreEditor* editor = EditorOf(doc);
  if (!editor) return;
  ScoreHeader* h = editor->m_pHeader;
  // Rows follow the order of filling.
  auto add = [&grid](int c, int parent, std::string name, uint32_t colour) {
    StructureColumn& column = grid.m_aColumns[c];
    // Add gives a position in the column, whereas the lambda returns the item's id: the next
    // column needs the id as parent and the maps need it as key.
    const int index = column.Add();
    StructureItem& item = column.m_aItems[index];
    item.m_nOrigin = item.m_nId;
    item.m_nParent = int16_t(parent);
    item.m_nRow = int16_t(index);
    item.m_crColor = colour;
    item.m_strName = std::move(name);
    return int(item.m_nId);
  };
  const int docId = add(kColumnDocuments, -1, doc->GetTitle(), kItemTextColour);
  m_DocumentMap[docId] = doc;

  CRowPosition keep(editor, kEditRow, true);
  const int parts = h->m_nPartCount;
  for (int k = 0; k < parts; ++k) {
    // Each part is entered by way of the header. If one cannot be reached, filling stops for this
    // document and the items added so far stay.
    if (!LeaveToHeader(h, kEditRow) || !GoToPart(h, kEditRow, k)) break;
    const ScorePart* part = h->m_aRow[kEditRow].m_pPart;
    std::string name = part->m_szName;
    // Only a sole part gets the stock name; with two nameless parts both keep an empty one.
    if (name.empty() && parts == 1) name = LoadString(kStrSuperSystem);
    const int partId = add(kColumnScoreParts, docId, name, kItemTextColour);
    m_ScorePartMap[partId] = k;
    VoiceUseTable use;
    // Works on kWalkRow, while the part read in the loop below was reached through kEditRow.
    GetPartVoiceUse(h, kWalkRow, k, use);
    const PartStaves& staves = part->m_Staves;
    for (int i = 0; i < staves.m_List.Count() && i < kMaxStaffListEntries; ++i) {
      const int staffId = add(kColumnParts, partId, staves.GetStaffName(i, &h->m_Instruments), kItemTextColour);
      m_PartMap[staffId] = i;
      for (int v = 0; v < kVoicesPerStaff; ++v) {
        // Unused voices get no item. With voices 0 and 2 in use the staff has two items mapped to
        // 0 and 2, so an item's place under its staff is not its voice number.
        if (!use[i][v]) continue;
        std::string voiceName =
            GetInstrumentNameString(names, GetPartVoiceProgram(h, kEditRow, i, v), kNameSetGeneralMidi);
        if (voiceName.size() > kVoiceNameChars) voiceName.resize(kVoiceNameChars);
        const int voiceId = add(kColumnVoices, staffId, voiceName, StructureVoiceColour(h, kEditRow, i, v));
        m_VoiceMap[voiceId] = v;
      }
    }
  }
}

// ---- the description ------------------------------------------------------------------------

std::vector<StructureDocument> DocumentsToMake(const CScoreStructure& structure, const CEMFDoc* active) {
  std::vector<StructureDocument> out;
  for (const StructureDocument& document : structure.m_Documents)
    if (!document.m_bUnchanged) out.push_back(document);
  // The fallback matches by source pointer, so the result is still empty when no entry has the
  // active score as its source.
  if (out.empty())
    for (const StructureDocument& document : structure.m_Documents)
      if (document.m_pSourceDoc == active) out.push_back(document);
  return out;
}

bool BuildScoreStructure(const CStructureSources& sources, const StructureGrid& grid, CScoreStructure& out) {
  const StructureGrid& initial = sources.m_Initial;
  const auto& documents = grid.m_aColumns[kColumnDocuments].m_aItems;
  const auto& scoreParts = grid.m_aColumns[kColumnScoreParts].m_aItems;
  const auto& parts = grid.m_aColumns[kColumnParts].m_aItems;
  const auto& voices = grid.m_aColumns[kColumnVoices].m_aItems;
  // The document of an initial item of column c, through its initial ancestors.
  auto documentOf = [&](int c, const StructureItem* item) {
    // For a voice this climbs to its staff, its score part and its document. It follows the
    // initial parents: a staff now standing under another score still reports the one it came
    // from.
    for (; c > 0; --c) item = &InitialItem(initial, c - 1, item->m_nParent);
    return Lookup(sources.m_DocumentMap, item->m_nId);
  };
  for (size_t d = 0; d < documents.size(); ++d) {
    // Entries are appended as the work goes on, so an exception from a lookup leaves those already
    // made in out.
    StructureDocument& document = out.m_Documents.emplace_back();
    document.m_nIndex = int(d);
    document.m_strName = documents[d].m_strName;
    // A negative origin marks an item without a source; its source fields keep their defaults of
    // -1 and null. The same test guards the three inner levels.
    if (documents[d].m_nOrigin >= 0) {
      document.m_pSourceDoc = Lookup(sources.m_DocumentMap, documents[d].m_nOrigin);
      document.m_bUnchanged = SameAsInitial(grid, initial, kColumnDocuments, documents[d],
                                            InitialItem(initial, kColumnDocuments, documents[d].m_nOrigin));
    }
    for (const StructureItem& s : scoreParts) {
      // A column holds the children of all parents together, so each level scans it whole and
      // picks by parent id. The new index counts only the items picked.
      if (s.m_nParent != documents[d].m_nId) continue;
      // This reference stays good through the inner loops because the next element is appended
      // only after they are done.
      StructureScorePart& scorePart = document.m_ScoreParts.emplace_back();
      scorePart.m_nIndex = int(document.m_ScoreParts.size()) - 1;
      scorePart.m_strName = s.m_strName;
      if (s.m_nOrigin >= 0) {
        const StructureItem& first = InitialItem(initial, kColumnScoreParts, s.m_nOrigin);
        scorePart.m_nSourcePart = Lookup(sources.m_ScorePartMap, first.m_nId);
        scorePart.m_pSourceDoc = documentOf(kColumnScoreParts, &first);
      }
      for (const StructureItem& p : parts) {
        if (p.m_nParent != s.m_nId) continue;
        StructurePart& part = scorePart.m_Parts.emplace_back();
        part.m_nIndex = int(scorePart.m_Parts.size()) - 1;
        part.m_strName = p.m_strName;
        if (p.m_nOrigin >= 0) {
          const StructureItem& first = InitialItem(initial, kColumnParts, p.m_nOrigin);
          part.m_nSourceStaff = Lookup(sources.m_PartMap, first.m_nId);
          // The parent is read from the initial item, whose id is a key of m_ScorePartMap; the
          // parent in the edited grid may be a new item that no map knows.
          part.m_nSourcePart = Lookup(sources.m_ScorePartMap, first.m_nParent);
          part.m_pSourceDoc = documentOf(kColumnParts, &first);
        }
        for (const StructureItem& v : voices) {
          if (v.m_nParent != p.m_nId) continue;
          StructureVoice& voice = part.m_Voices.emplace_back();
          voice.m_nIndex = int(part.m_Voices.size()) - 1;
          if (v.m_nOrigin >= 0) {
            const StructureItem& first = InitialItem(initial, kColumnVoices, v.m_nOrigin);
            // The staff's initial item is needed as a step between, since a voice item names only
            // its staff and the score part hangs on that.
            const StructureItem& staff = InitialItem(initial, kColumnParts, first.m_nParent);
            voice.m_nSourceVoice = Lookup(sources.m_VoiceMap, first.m_nId);
            voice.m_nSourceStaff = Lookup(sources.m_PartMap, staff.m_nId);
            voice.m_nSourcePart = Lookup(sources.m_ScorePartMap, staff.m_nParent);
            voice.m_pSourceDoc = documentOf(kColumnVoices, &first);
          }
        }
      }
    }
  }
  return true;
}

}  // namespace vuvoze
