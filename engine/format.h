// Format detection: which FormatSignatures entry the first bytes of a file match.
#pragma once

#include "engine/bytes.h"
#include "engine/tbl.h"

// Index of the first entry of FormatSignatures whose patterns all hold on head;
// fmtUnknown when none does. A byte past the end of head tests as 00.
TFormatKind TblDetectFormat(TBytes head);
