#pragma once
// The analyzer's single windows, reached through program-wide pointers.
class MyFrame;
class MyCanvas;
class MyMonitorPanel;
class MyScrolledWindow;
class MyTopLabels;
class MyRightLabels;

extern MyFrame* TheFrame;
extern MyCanvas* TheCanvas;
extern MyMonitorPanel* TheMonitorPanel;
extern MyScrolledWindow* TheClientWindow;
extern MyTopLabels* TheTopLabels;
extern MyRightLabels* TheRightLabels;
