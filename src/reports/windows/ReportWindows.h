#pragma once
// Registers the item lists, the statistics and the periodic reports with the
// window registry (child windows of the main window).
void registerReportWindows();
