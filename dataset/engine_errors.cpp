// Engine result codes as exceptions.
#include "dataset/alp_table.h"

void RaiseOnEngineError(TResult code) {
  if (code >= 1 && code <= 16) throw ZARERazidovaz(TblResultMessage(code));
}
