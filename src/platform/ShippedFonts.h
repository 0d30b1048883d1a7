#pragma once
// The fonts the program brings with it. Prints and PDFs are laid out with
// WenQuanYi Micro Hei (Chinese) and Liberation Sans (Latin, Arial's
// metrics); a PDF embeds them, and its text layer gives back exactly the
// printed text only with these fonts (see Report::font). The Debian package
// depends on their packages; the Windows edition has no such fonts on the
// system and ships them in fonts\ beside kelvora.exe, from where they are
// made known to Qt before the first text is laid out.

#include <QString>

namespace ShippedFonts {

// Makes every font file (.ttf, .ttc, .otf) in folder known to the
// application's font database, once per folder; returns how many font files
// were added. Needs a GUI application object.
int registerFolder(const QString& folder);

// The fonts folder beside the executable, if there is one.
int registerBesideProgram();

} // namespace ShippedFonts
