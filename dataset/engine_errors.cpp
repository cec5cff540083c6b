// Engine result codes as exceptions.
#include "dataset/alp_table.h"

void RaiseOnEngineError(TResult code) {
  if (code >= 1 && code <= tblValueOutOfRange) throw ZARERazidovaz(TblResultMessage(code));
}
