#pragma once
// kelvora-tool print and labels: the document prints and the article labels
// written as PDF files, for administrators who archive or print from scripts.
//
//   kelvora-tool print [DIR] KIND NUMBER --pdf FILE
//       KIND is the document's header table (UIn_CG, UOut_TH, UOut_LY,
//       UOut_JC, UIn_GH, UDB, UOut_BS, UIn_BY, USQ). A number that matches no
//       document gives the empty document, with a warning.
//   kelvora-tool labels [DIR] barcode|a4|qr --pdf FILE [ARTICLE_CODE...]
//       barcode: 60 x 30 mm labels; a4: three across A4 sheets; qr: the QR
//       labels (their pictures are written to DIR/Image). Without codes every
//       article, in the order of the database.
//
// DIR is the program folder (default: the current folder). An unknown kind,
// an unknown article code or a label that cannot be made: a message on
// standard error, exit status 1, and no file written. Bad arguments: 2.

#include <QStringList>

int toolPrint(const QStringList& args);
int toolLabels(const QStringList& args);
