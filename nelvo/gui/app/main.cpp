/*
 * Supplies the program's entry point, which creates and runs MyApp.
 */
#include "nelvo/gui/frame/my_app.h"

wxIMPLEMENT_APP(MyApp);
