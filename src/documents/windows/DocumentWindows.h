#pragma once
// Registers the nine entry windows (modal) with the window registry.
void registerDocumentWindows();
