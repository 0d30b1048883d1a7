#pragma once
// Installs the printing services: the document print hook (every entry and
// query window prints through PrintHook::print) and the label printing
// of the article query.

void registerPrintingWindows();
