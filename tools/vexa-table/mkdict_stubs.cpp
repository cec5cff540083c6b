/*
 * Gives the DSL and XDXF readers as functions that set the error text and answer false.
 */
#include "tools/vexa-table/mkdict_source.h"
bool ReadDsl(const std::string& p, TEntrySink*, TSkipLog*, int64_t*, std::string* e) {
  *e = p + ": DSL not read yet";
  return false;
}
bool ReadXdxf(const std::string& p, TEntrySink*, TSkipLog*, int64_t*, std::string* e) {
  *e = p + ": XDXF not read yet";
  return false;
}
