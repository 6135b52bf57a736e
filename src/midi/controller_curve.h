#pragma once
// A curve that a graphical controller draws over the time of one track: a MIDI controller of
// one channel slot, the tempo (controller 254) or the note velocities (255). The controller
// panes own the points; the track writes a curve into its events (controller_curves.cpp).

#include <cstdint>

namespace vuvoze {

class IControllerCurve {
 public:
  virtual ~IControllerCurve() = default;
  // The number of live points (points marked deleted are not counted).
  virtual int CountPoints() const = 0;
  // The next live point after index (-1: the first): its index, time (ticks, rounded to the
  // nearest) and value; false when there is none.
  virtual bool GetNextPoint(int& index, int32_t& time, int& value) const = 0;
  // The curve's value at a time (velocity curves); false when the curve has none there.
  virtual bool ValueAt(int32_t time, int& value) const = 0;
};

}  // namespace vuvoze
