#pragma once
// Window tests run where nobody can click the toolkit's assertion dialog: a
// failed assertion would hang the test until its time-out. It fails the
// running test instead, with where and why, and the test goes on.
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

namespace qvo::test {

inline void FailTestsOnWxAssertions() {
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit assertion \"" << cond.utf8_string() << "\" failed in " << func.utf8_string()
        << "(): " << msg.utf8_string();
  });
}

}  // namespace qvo::test
