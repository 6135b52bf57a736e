#pragma once
// Reading a page: the page is laid out into zones (zone_layout.h), and each zone is
// straightened on its own and read (zone_recognition.h), with the progress of the run.

#include "images/engine_image.h"
#include "textocr/engine_run.h"

namespace vuvoze::textocr {

// Tiles of the first layout level: 8 % of the resolution, at least this many pixels.
constexpr int kTilePercentOfDpi = 8;
constexpr int kMinTileSize = 8;
// Progress of a page run (percent): after the start, where the zones' ranges begin, the end.
constexpr int kProgressPageStart = 5;
constexpr int kProgressZonesStart = 10;
constexpr int kProgressDone = 100;
// Zones turned by less than this many degrees are read as they are.
constexpr double kMinDeskewDegrees = 0.1;

// Tile size of the first layout level for a resolution in dpi.
int TileSizeForDpi(int dpi);

// Reads every zone of a bilevel page, in reading order, through the run's output. The page
// keeps its pixels; zones cut out of it are freed. A cancelled run stops between zones.
void RecognizeTextPage(EngineRun& run, EngineImage& page);
// Measures the zone's skew (the image library's estimate), reads a turned copy when it is at
// least kMinDeskewDegrees, else the zone itself, reporting progress from start to end.
void FindSkewing(EngineRun& run, EngineImage& zone, int progressStart, int progressEnd);

}  // namespace vuvoze::textocr
