#include "nelvo/backend/app/program_export.h"

#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/app/settings_update_check.h"
#include "platform/base.h"

namespace nelvo {

MyExport ProgramExport() {
  return MyExport(CurrentExportSettings(), platform::Folder("tmp"),
                  {settings::kVersionLine, settings::Program().web_url, settings::Program().mail_address});
}

}  // namespace nelvo
