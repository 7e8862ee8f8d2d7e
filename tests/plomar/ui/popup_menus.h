#pragma once
// The open pop-up of a pop-up menu (a GTK combo box) as the pointer finds it.
#include <optional>

#include <wx/gdicmn.h>
#include <wx/window.h>

namespace plomar::ui::test {

// Whether the pop-up menu's list is open.
bool PopupShown(const wxWindow* popup);
// The screen point at the middle of a row of the open pop-up list; none
// while no such list is shown.
std::optional<wxPoint> OpenPopupRow(int row);

}  // namespace plomar::ui::test
