#pragma once
// Key changes at a bar inside a staff: the naturals that cancel the key in force, then the new
// key right of them. A change is accepted only when what was found makes sense against the
// old key: more accidentals of its kind, or naturals that cancel what the new key drops.

#include "recognition/classifiers/key_signatures.h"
#include "recognition/classifiers/sign_profiles.h"
#include "store/rect16.h"

namespace vuvoze {

struct KeyChange {
  bool accepted = false;
  // The key word in force after the bar: a key-signature code, or minus the number of
  // naturals when the naturals stand alone (the key of no accidentals).
  int key = 0;
  // How many accidentals of the old key the naturals cancel, and their box.
  int naturals = 0;
  Rect16 naturalsBox;
  // The new key's accidentals (box 0 the first, covering the naturals too when there are
  // some), as FindKeySignature leaves them.
  Rect16 boxes[kKeyAreaBoxes];
  // Where a time signature would follow: the last accidental, the naturals, or the bar.
  Rect16 end;
};

// The key change right of the bar at x, in a staff of clefType whose key word was oldKey.
KeyChange RecognizeKeyChange(const SignProbe& probe, int x, int clefType, int oldKey);

// The naturals right of box->right that cancel accidentals of oldKey (in clefType's order):
// how many they cancel (0 none), their box into *box. They must begin at one of the old key's
// places and go on in its order, at least half of those they cancel drawn.
int FindCancellingNaturals(const SignProbe& probe, int clefType, int oldKey, Rect16* box);

}  // namespace vuvoze
