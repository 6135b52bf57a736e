#pragma once
// The single keys of the score view: a letter or digit chooses a palette tool or an editing
// command, Ctrl with 1-3 an accidental, Shift with 1-6 a rest.

namespace vuvoze {

// What a key of the table does.
struct KeyCommand {
  bool inTable = false;  // the key (a digit or a listed letter) belongs to the table
  int command = 0;       // the command it posts; 0: none (Ctrl+4 and above, Shift+7 and above)
};

// key: the character of the key, upper case for letters ('1'..'9', 'A'..'Z'); keypad digits
// are passed as their digits.
KeyCommand LookUpSingleKey(char key, bool shift, bool ctrl);

}  // namespace vuvoze
