#include "nelvo/gui/frame/globals.h"

MyFrame* TheFrame = nullptr;
MyCanvas* TheCanvas = nullptr;
MyMonitorPanel* TheMonitorPanel = nullptr;
MyScrolledWindow* TheClientWindow = nullptr;
MyTopLabels* TheTopLabels = nullptr;
MyRightLabels* TheRightLabels = nullptr;
