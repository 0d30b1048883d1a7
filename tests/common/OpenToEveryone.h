#pragma once
// Lets every account of the machine change a file or folder, as a careless
// share would: its mode gets o+w here, on Windows its access list an entry
// that lets Everyone write. One implementation per system (os/*.cpp).

#include <QString>

bool openToEveryone(const QString& path);
