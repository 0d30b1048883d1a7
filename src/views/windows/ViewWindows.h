#pragma once
// Registers the stock views with the window registry: the stock list
// TfrmWare_Q, a child window of the main window whose option may name a
// stock state ("低于最低库存", "高于最高库存") to list at once.
void registerViewWindows();
