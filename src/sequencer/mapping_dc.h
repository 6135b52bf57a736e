#pragma once
// CMappingDC: the device context of the sequencer views.
//
// Sequence time (ticks) runs along logical x and pitch along logical y (128 units a key row,
// growing upwards). The views keep their own mapping between these logical units and pixels:
// an origin and an extent on each side, converted in integer arithmetic with rounding to the
// nearest, so that hours of music and fine zoom steps stay exact. The painter itself always
// draws in pixels; this class converts before each drawing call.
//
// The products of a conversion are formed in 64 bits and the result is held in 32: a time
// far from the window origin (a long song scrolled to its end, an event of a hint that lies
// off screen) would overflow a 32-bit product, and the pixel it maps to lies far outside any
// window anyway.

#include <QPainter>
#include <cstdint>
#include <string>

#include "midi/midi_object.h"
#include "midi/midi_types.h"

class QRect;

namespace vuvoze {

// A pair of 32-bit values (a point or a size).
struct MapPair {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const MapPair&) const = default;
};

// The empty accumulator: any union with it is the other rectangle.
constexpr MidiRect kEmptyAccumulator{0x7FFFFFFF, -0x7FFF, -0x7FFFFFFF, 0x7FFF};
inline void InitBoundsAccumulator(MidiRect& r) { r = kEmptyAccumulator; }

class CMappingDC : public IEventMapping {
 public:
  CMappingDC() = default;
  CMappingDC(const CMappingDC&) = delete;
  CMappingDC& operator=(const CMappingDC&) = delete;

  // ---- the mapping ----
  MapPair SetWindowOrg(int32_t x, int32_t y);
  MapPair SetWindowExt(int32_t cx, int32_t cy);
  void SetViewportOrg(int32_t x, int32_t y);
  MapPair SetViewportExt(int32_t cx, int32_t cy);
  MapPair SetMinSize(int32_t cx, int32_t cy);

  int32_t LPtoDPX(int32_t v) const;
  int32_t LPtoDPY(int32_t v) const;
  int32_t DPtoLPX(int32_t v) const;
  int32_t DPtoLPY(int32_t v) const;
  void LPtoDPX(const int32_t* in, int32_t* out, int count) const;
  void LPtoDPY(const int32_t* in, int32_t* out, int count) const;
  void DPtoLPX(const int32_t* in, int32_t* out, int count) const;
  void DPtoLPY(const int32_t* in, int32_t* out, int count) const;
  void LPtoDPPoints(const MapPair* in, MapPair* out, int count) const;
  void DPtoLPPoints(const MapPair* in, MapPair* out, int count) const;
  MidiRect LPtoDPRect(const MidiRect& r) const;
  MidiRect DPtoLPRect(const MidiRect& r) const;
  int32_t LPtoDPSizeX(int32_t v) const override;
  int32_t LPtoDPSizeY(int32_t v) const override;
  int32_t DPtoLPSizeX(int32_t v) const override;
  // The band the view keeps for markers (set with the view's mapping, or a row's).
  void SetMarkerBand(int32_t top, int32_t bottom) {
    m_nMarkerTop = top;
    m_nMarkerBottom = bottom;
  }
  void GetMarkerBand(int32_t* top, int32_t* bottom) const override {
    *top = m_nMarkerTop;
    *bottom = m_nMarkerBottom;
  }
  MapPair DPtoLPSize(MapPair size) const;
  // Swaps left and right when right is smaller, and top and bottom when top is smaller (top
  // is the larger logical y).
  static void NormalizeRectLP(MidiRect& r);

  // ---- drawing in logical units, on the bound painter ----
  // The painter drawn on (nullptr: nothing is drawn; conversions still work).
  void Bind(QPainter* painter) { m_pPainter = painter; }
  QPainter* Painter() const { return m_pPainter; }
  // Draws the rectangle with the painter's pen and brush, at least MinWidth x MinHeight
  // pixels; its device rectangle goes to out when given.
  void RectangleLP(const MidiRect& r, MidiRect* out = nullptr);
  // Whether the converted rectangle meets the painter's clip (always, without a clip).
  bool RectVisibleLP(const MidiRect& r) const;
  void AddClipRectLP(const MidiRect& r);
  void ExcludeClipRectLP(const MidiRect& r);
  // Draws a polygon with the painter's pen and brush; the device points go to deviceBuffer
  // when one is given.
  bool PolygonLP(const MapPair* points, int count, MapPair* deviceBuffer = nullptr);
  // Moves the current position; the previous one, in logical units.
  MapPair MoveToLP(int32_t x, int32_t y);
  void LineToLP(int32_t x, int32_t y);
  void TextOutLP(int32_t x, int32_t y, const std::string& text);
  // A rubber band or drag frame, inverted on the painter's image: drawing the same rectangle
  // twice removes it.
  void DrawDragFrame(const MidiRect& deviceRect);

  int32_t WindXOrg = 0, WindXExt = 0, WindYOrg = 0, WindYExt = 0;
  int32_t ViewXOrg = 0, ViewXExt = 0, ViewYOrg = 0, ViewYExt = 0;
  int32_t MinWidth = 1, MinHeight = 1;
  int32_t HalfWindXExt = 0, HalfWindYExt = 0, HalfViewXExt = 0, HalfViewYExt = 0;
  // The four areas of a piano roll in logical units: keyboard strip, note area, time-axis
  // band, corner box (set by the view with its mapping).
  MidiRect KeybRect = kEmptyAccumulator;
  MidiRect NotesRect = kEmptyAccumulator;
  MidiRect AxesRect = kEmptyAccumulator;
  MidiRect CornerRect = kEmptyAccumulator;

 private:
  QPainter* m_pPainter = nullptr;
  int32_t m_nMarkerTop = 0, m_nMarkerBottom = 0;
  MapPair m_current;  // the current position, in pixels
};

// v x mul, rounded by half, divided by div (truncating): the conversion step of the mapping.
int32_t ScaleRounded(int64_t v, int32_t mul, int32_t half, int32_t div);

// A device rectangle (left, top, right, bottom exclusive) as a QRect, and back.
QRect ToQRect(const MidiRect& r);
MidiRect FromQRect(const QRect& r);

}  // namespace vuvoze
