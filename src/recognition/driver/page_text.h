#pragma once
// The text of a page being recognised: the page step that reads its words (when the
// recognition option Text is on) and keeps them off the symbol search, and the score step that
// writes them into the score once the page's symbols stand there:
//
//   lyrics        syllables of the lines under a staff become verses of its chord columns
//   terms         tempo words and repeat or jump marks become those symbols; dynamics words
//                 and other directions are taken off the list (the symbol search finds them)
//   text blocks   the other lines (titles, composer, remarks) become text records with a text
//                 style of their print
//
// The words live in the page object (CPageRecognizer::Text) from the text step until the page
// is cleared, so pages recognised at once each read and place their own.

#include <memory>
#include <string>

#include "images/engine_image.h"
#include "textocr/text_recognizer.h"

namespace vuvoze {

class CPageRecognizer;
struct PageWriteTarget;

// What the text step read on a page: the page as the text engine's image and the recognizer
// that holds its words (it points at the image).
struct PageText {
  ImagePtr image;
  textocr::CTextRecognizer reader;
};

// The text step: with the job's option Text on, reads the page's words in the job's language
// (1 English, 2 French, 3 Dutch; any other: no dictionary) into the page's text and puts every
// word's box into the page's text-area list. A page that cannot be read is recognised without
// text. Always true.
bool StepText(CPageRecognizer& page);

// What the user is told when the page's text was read without the dictionary of its language
// because the dictionary could not be loaded (its reason in the text); empty when it was
// loaded or no text was read.
std::string MissingDictionaryMessage(const CPageRecognizer& page);

// The placement step: the page's words placed into the score (PlaceRecognizedText), with the
// job's option "Lyrics Under Last Staff of Systems". Always true.
bool StepPlaceText(CPageRecognizer& page);

// Writes the words of the page's text into the page just written on the target, band by band
// from the top (above the first staff, between staves, under the last): lyrics under the upper
// staff of a band, then terms and text blocks. Every word placed leaves the word list. 0 when
// the page has no text read; 1 otherwise (also when nothing was placed).
int PlaceRecognizedText(CPageRecognizer& page, PageWriteTarget& target, bool lyricsUnderLastStaff);

}  // namespace vuvoze
