/*
 * Moves text, list rows and single named entries to and from the system clipboard. Each public
 * function opens the clipboard for its own duration and returns false when that fails. Rows are
 * written in two forms at once but read back only from the program's own format.
 */
#include "plomar/ui/clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "plomar/ui/core/text_helpers.h"
#include "plomar/ui/wx_text.h"

namespace plomar::ui {

namespace {
// Plain text for other programs: cells joined by TAB, rows by line ends.
std::string PlainRows(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c) out += '\t';
      out += row[c];
    }
    out += '\n';
  }
  return out;
}
}  // namespace

bool SetClipboardText(const std::string& text) {
  wxClipboardLocker lock;
  if (!lock) return false;
  // The clipboard takes ownership of the data object, so it is not deleted here.
  return wxTheClipboard->SetData(new wxTextDataObject(WxText(text)));
}

bool GetClipboardText(std::string& text) {
  wxClipboardLocker lock;
  if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return false;
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return false;
  // The caller's text is changed only here, so it keeps its old value on failure.
  text = data.GetText().utf8_string();
  return true;
}

bool SetClipboardRows(const std::vector<std::vector<std::string>>& rows) {
  wxClipboardLocker lock;
  if (!lock) return false;
  std::string encoded = EncodeRows(rows);
  auto* custom = new wxCustomDataObject(wxDataFormat(kRowsFormat));
  // SetData copies the bytes, so the clipboard does not depend on encoded after the return.
  custom->SetData(encoded.size(), encoded.data());
  auto* both = new wxDataObjectComposite;
  both->Add(custom, true);
  both->Add(new wxTextDataObject(WxText(PlainRows(rows))));
  return wxTheClipboard->SetData(both);
}

bool GetClipboardRows(std::vector<std::vector<std::string>>& rows) {
  // Cleared first: unlike in GetClipboardText, a failure leaves none of the caller's old content
  // behind.
  rows.clear();
  wxClipboardLocker lock;
  wxDataFormat format(kRowsFormat);
  if (!lock || !wxTheClipboard->IsSupported(format)) return false;
  wxCustomDataObject data(format);
  if (!wxTheClipboard->GetData(data)) return false;
  std::string text(static_cast<const char*>(data.GetData()), data.GetSize());
  return DecodeRows(text, rows);
}

bool SetClipboardRaw(const std::string& type, const std::string& content) {
  wxClipboardLocker lock;
  if (!lock) return false;
  auto* raw = new wxCustomDataObject(wxDataFormat(WxText(type)));
  raw->SetData(content.size(), content.data());
  return wxTheClipboard->SetData(raw);
}

bool ClipboardHasType(const std::string& type) {
  wxClipboardLocker lock;
  // A false result can thus mean that the clipboard could not be opened, not just that the type is
  // absent.
  if (!lock) return false;
  return wxTheClipboard->IsSupported(wxDataFormat(WxText(type)));
}

}  // namespace plomar::ui
