/*
 * Keeps wx radio buttons in an indexed set shared through a shared_ptr, and wraps a static line as
 * a separator. Each button enters itself in the set's vector when built and blanks its slot when
 * destroyed, so empty slots are normal and the loops test for null. User clicks and SetValue(true)
 * both go through Select.
 */
#include "plomar/ui/radio_button.h"
#include "plomar/ui/wx_text.h"

#include <wx/radiobut.h>
#include <wx/statline.h>

namespace plomar::ui {

RadioButton* RadioSet::Button(int index) const {
  return index >= 0 && index < Count() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

int RadioSet::Selected() const {
  for (int i = 0; i < Count(); ++i)
    if (buttons_[static_cast<size_t>(i)] && buttons_[static_cast<size_t>(i)]->Value()) return i;
  return -1;
}

RadioButton::RadioButton(Window& owner, std::string name, const std::string& caption, std::shared_ptr<RadioSet> set,
                         int index)
    : Control(owner, std::move(name)), set_(std::move(set)), index_(index) {
  // The first button made starts the toolkit's group; later ones join the
  // last radio button made before them, whatever stands in between.
  bool first = true;
  // Slots may be filled in any order: if index 2 was made first, slots 0 and 1 are null, yet index
  // 0 must not open a second group.
  for (RadioButton* b : set_->buttons_) first = first && b == nullptr;
  button_ = new wxRadioButton(ParentWidget(), wxID_ANY, WxText(caption), wxDefaultPosition,
                              wxDefaultSize, first ? wxRB_GROUP : 0);
  Attach(button_);
  if (static_cast<int>(set_->buttons_.size()) <= index_) set_->buttons_.resize(static_cast<size_t>(index_) + 1);
  set_->buttons_[static_cast<size_t>(index_)] = this;
  button_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Select(true); });
}

RadioButton::~RadioButton() {
  // The slot is blanked only while it still holds this button, not one that has since taken the
  // index.
  if (set_->Button(index_) == this) set_->buttons_[static_cast<size_t>(index_)] = nullptr;
}

bool RadioButton::Value() const { return button_->GetValue(); }

void RadioButton::SetValue(bool value) {
  if (!value) {
    button_->SetValue(false);
    return;
  }
  Select(!Building());
}

std::string RadioButton::Caption() const { return button_->GetLabel().utf8_string(); }

void RadioButton::Select(bool fire) {
  for (RadioButton* other : set_->buttons_)
    if (other && other != this) other->button_->SetValue(false);
  button_->SetValue(true);
  // Action runs last, so a handler that asks Selected() gets the new index.
  if (fire) Fire(set_->Action, index_);
}

Separator::Separator(Window& owner, std::string name) : Control(owner, std::move(name)) {
  Attach(new wxStaticLine(ParentWidget(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL));
}

}  // namespace plomar::ui
