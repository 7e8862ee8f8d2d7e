#include "nelvo/backend/my_export.h"

#include "platform/base.h"

namespace nelvo {

// Placeholder until the writers land: every export answers "not served".
namespace {
constexpr int kNotServed = -2;
}

MyExport::MyExport() : MyExport(CurrentExportSettings(), platform::BaseFolder() / "tmp") {}
MyExport::MyExport(const ExportSettings& settings, std::filesystem::path tmp)
    : settings_(settings), tmp_(std::move(tmp)) {}
MyExport::~MyExport() = default;

int MyExport::Dispatch() { return kNotServed; }
int MyExport::ExportMessages() { return kNotServed; }
int MyExport::ExportControlWords() { return kNotServed; }
int MyExport::ExportHtml() { return kNotServed; }
int MyExport::ExportData() { return kNotServed; }
int MyExport::ExportDataCsv() { return kNotServed; }
int MyExport::ExportDataBinary() { return kNotServed; }
int MyExport::ExportStatistics() { return kNotServed; }
int MyExport::ExportStatisticsCsv() { return kNotServed; }
int MyExport::ExportRaw(int, uint32_t, uint32_t, uint8_t, uint8_t, const std::string&) { return kNotServed; }

}  // namespace nelvo
