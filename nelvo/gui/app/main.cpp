#include "nelvo/gui/my_app.h"

wxIMPLEMENT_APP(MyApp);
