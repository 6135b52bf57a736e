// vuvoze_lilypond_source PIECE OUT.ly: the lilypond source of a test piece.

#include <cstdio>
#include <fstream>
#include <string>

#include "convert/piece.h"

// Exits with 2 on wrong usage, 1 when loading or output fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vuvoze_lilypond_source PIECE OUT.ly\n");
    return 2;
  }
  vuvoze::test::Piece piece;
  std::string error;
  if (!vuvoze::test::LoadPiece(argv[1], &piece, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Opening truncates an existing file, so it waits until the piece has loaded.
  std::ofstream out(argv[2]);
  out << vuvoze::test::PieceToLilypond(piece);
  // A failed open also leaves the stream false here.
  return out ? 0 : 1;
}
