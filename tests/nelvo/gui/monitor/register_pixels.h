#pragma once
// What the register views' tests share: the decoder's bookkeeping of one
// access in the shared register images, pixel counts of the value colours,
// and a combo box choice as the user makes it.
#include <wx/combobox.h>
#include <wx/image.h>

#include <cstdlib>

#include "nelvo/backend/decode/bus_state.h"

namespace nelvo::gui_test {

inline void WriteRegister(int device, uint32_t address, uint8_t v) {
  const size_t i = size_t(device) * 65536 + address;
  g_busTables.registerWriteImage[i] = v;
  g_busTables.registerAccessFlags[i] = uint8_t((g_busTables.registerAccessFlags[i] & ~1u) | 2u);
}
inline void ReadRegister(int device, uint32_t address, uint8_t v) {
  const size_t i = size_t(device) * 65536 + address;
  g_busTables.registerReadImage[i] = v;
  g_busTables.registerAccessFlags[i] |= 5;
}

// Pixels of the shot within the rectangle near the colour.
inline int CountColour(const wxImage& shot, wxRect r, int red, int green, int blue, int tolerance = 30) {
  int n = 0;
  r.Intersect(wxRect(0, 0, shot.GetWidth(), shot.GetHeight()));
  for (int y = r.y; y < r.GetBottom(); ++y)
    for (int x = r.x; x < r.GetRight(); ++x)
      if (std::abs(shot.GetRed(x, y) - red) < tolerance && std::abs(shot.GetGreen(x, y) - green) < tolerance &&
          std::abs(shot.GetBlue(x, y) - blue) < tolerance)
        ++n;
  return n;
}
// Written values are blue, read ones green.
inline int WrittenBlue(const wxImage& s, wxRect r) { return CountColour(s, r, 10, 10, 180); }
inline int ReadGreen(const wxImage& s, wxRect r) { return CountColour(s, r, 10, 120, 10); }

inline void ChooseItem(wxComboBox* combo, int item) {
  combo->SetSelection(item);
  wxCommandEvent e(wxEVT_COMBOBOX, combo->GetId());
  e.SetEventObject(combo);
  e.SetInt(item);
  combo->GetEventHandler()->ProcessEvent(e);
}

}  // namespace nelvo::gui_test
