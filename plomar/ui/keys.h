#pragma once
// Key codes as the RAD toolkit reports them to key handlers.
class wxKeyEvent;

namespace plomar::ui {

enum RadKey : int {
  kKeyHome = 1,
  kKeyEnter = 3,
  kKeyEnd = 4,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyPageUp = 11,
  kKeyPageDown = 12,
  kKeyReturn = 13,
  kKeyEscape = 27,
  kKeyLeft = 28,
  kKeyRight = 29,
  kKeyUp = 30,
  kKeyDown = 31,
  kKeyDelete = 127,
};

// The RAD code of a key event: the character for printable keys, the codes
// above for the others, 0 for keys it has no code for (shift alone, F keys).
int RadKeyCode(const wxKeyEvent& e);

}  // namespace plomar::ui
