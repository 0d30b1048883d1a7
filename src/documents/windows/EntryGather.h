#pragma once
// The whole document as an entry window holds it.

#include "documents/EntryDraft.h"

class EntryWindow;

namespace EntryDraft {

// The window's header controls and every row that holds a code or an article.
DocumentDraft gather(EntryWindow& w);

} // namespace EntryDraft
