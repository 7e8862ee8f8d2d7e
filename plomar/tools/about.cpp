/*
 * Builds the fixed-size about window and supplies the version, build date and logo it shows. The
 * constructor lays out the controls with "-" as text, and Event_Open fills in the real values when
 * the window opens. The version and logo functions do not need the window and can be called
 * without it.
 */
#include "plomar/tools/about.h"

#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "plomar/model/module1.h"
#include "plomar/ui/app.h"

namespace plomar::tools {

namespace {
// The build's version and build moment.
constexpr workspace::Version kBuildVersion{1, 2, 36};
}  // namespace

workspace::Version InstalledVersion() {
  // The cast gives null when there is no application object or it is of another type, and the
  // build's own version is used then.
  if (const auto* app = dynamic_cast<const ui::Application*>(wxTheApp))
    return {app->MajorVersion, app->MinorVersion, app->BugVersion};
  return kBuildVersion;
}

wxDateTime BuildDate() { return wxDateTime(16, wxDateTime::Nov, 2018, 11, 6, 2); }

std::shared_ptr<ui::Picture> LogoVeryLowRes() {
  static std::shared_ptr<ui::Picture> logo;
  // Only a loaded picture is remembered. While the folder is unknown or loading gives null, the
  // next call tries again, so an early call does not fix the result for good.
  if (logo) return logo;
  if (Module1::ResourcesFolder().empty()) return nullptr;
  logo = ui::LoadPicture((Module1::ResourcesFolder() / "Logo Very Low Res.jpg").string());
  return logo;
}

About& About::Instance() { return ui::SingleInstance<About>::Get(); }
About* About::IfOpen() { return ui::SingleInstance<About>::Peek(); }

// Fixed size: no resizing and no maximise button.
About::About()
    : ui::Window("About", 253, 362,
                 {.style = wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX),
                  .min = {253, 362},
                  .max = {253, 362}}) {
  BeginBuild();
  auto& caption1 = Add<ui::Label>("StaticText1", 10, 250, 95, 20, "Product:");
  auto& caption2 = Add<ui::Label>("StaticText2", 10, 274, 95, 20, "Version: ");
  version_ = &Add<ui::Label>("T_Version", 110, 274, 135, 20, "-");
  product_ = &Add<ui::Label>("T_Product", 110, 250, 135, 20, "-");
  date_ = &Add<ui::Label>("T_ReleaseDate", 110, 298, 135, 20, "-");
  auto& caption8 = Add<ui::Label>("StaticText8", 10, 298, 95, 20, "Release Date:");
  ok_ = &Add<ui::BevelButton>("PushButton1", 86, 326, 80, 26, "OK");
  auto& web = Add<ui::Label>("Label1", 10, 172, 233, 20, "www.ziravovor.example");
  auto& mail = Add<ui::Label>("Label2", 10, 196, 233, 20, "support@ziravovor.example");
  canvas_ = &Add<ui::Canvas>("Canvas1", 28, 14, 197, 147);
  // The toolkit's labels keep their alignment from creation: captions end
  // at one edge and the two address lines are centred by their placement.
  for (ui::Label* l : {&caption1, &caption2, &caption8}) {
    const int w = l->Widget()->GetTextExtent(l->Widget()->GetLabel()).x + 2;
    // The right edge stays at 105 whatever the text measures: a caption 60 wide starts at 45.
    l->SetBounds(105 - w, l->Top(), w, l->Height());
  }
  for (ui::Label* l : {&web, &mail}) {
    l->SetBold(true);
    const int w = l->Widget()->GetTextExtent(l->Widget()->GetLabel()).x + 2;
    l->SetBounds((253 - w) / 2, l->Top(), w, l->Height());
  }
  ok_->Action = [this] { Close(); };
  if (auto logo = LogoVeryLowRes()) {
    canvas_->SetBackdrop(logo);
  } else {
    // No picture: the product name on a plain panel stands in for it.
    canvas_->Paint = [](ui::Graphics& g) {
      g.SetForeColor(ui::Color::RGB(0x1D4F91));
      g.FillRect(0, 0, g.Width(), g.Height());
      g.SetForeColor(ui::Color::RGB(0xFFFFFF));
      g.SetTextSize(26);
      g.DrawString("Plomar", 38, 85);
    };
  }
  EndBuild();
  // Set after EndBuild, when the labels that Event_Open writes to exist.
  on_open = [this] { Event_Open(); };
}

void About::Event_Open() {
  product_->SetText("Plomar");
  date_->SetText(BuildDate().FormatDate().utf8_string());
  const workspace::Version v = InstalledVersion();
  version_->SetText(workspace::VersionText(v) + " (64-bit)");
}

}  // namespace plomar::tools
