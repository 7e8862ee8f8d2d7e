/*
 * Turns a wx key event into one number: a fixed code for named keys and their keypad twins, else
 * the Unicode character, or 0 where there is none.
 */
#include "plomar/ui/keys.h"

#include <wx/event.h>

namespace plomar::ui {

int RadKeyCode(const wxKeyEvent& e) {
  switch (e.GetKeyCode()) {
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      return kKeyHome;
    case WXK_NUMPAD_ENTER:
      // Keypad Enter differs from Return, so a handler that means either must test both.
      return kKeyEnter;
    case WXK_END:
    case WXK_NUMPAD_END:
      return kKeyEnd;
    case WXK_BACK:
      return kKeyBackspace;
    case WXK_TAB:
      return kKeyTab;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
      return kKeyPageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
      return kKeyPageDown;
    case WXK_RETURN:
      return kKeyReturn;
    case WXK_ESCAPE:
      return kKeyEscape;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      return kKeyLeft;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      return kKeyRight;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      return kKeyUp;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      return kKeyDown;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
      return kKeyDelete;
    default:
      break;
  }
  // For A to Z the Shift state decides: 65 stays 65 with Shift down and becomes 97 without it.
  int ch = static_cast<int>(e.GetUnicodeKey());
  if (ch == WXK_NONE) return 0;
  // Key-down events report letters in upper case; the RAD code is the typed one.
  if (ch >= 'A' && ch <= 'Z' && !e.ShiftDown()) ch += 'a' - 'A';
  return ch;
}

}  // namespace plomar::ui
