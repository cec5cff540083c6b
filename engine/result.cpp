/*
 * Turns a result code into fixed text by direct array indexing.
 */
#include "engine/tbl.h"

namespace {
// Order must follow the TResult values: index 16 is tblRecordDeleted. Dropping an entry shifts
// later texts and leaves a null last.
constexpr std::array<const char*, 18> kMessages = {
    "",
    "Unsupported file format",
    "Cannot open file",
    "Cannot close file",
    "Invalid file",
    "Invalid handle",
    "Invalid file name",
    "File not found",
    "Cannot seek",
    "Cannot read file",
    "Cannot write file",
    "At the begin of file",
    "At the end of file",
    "Buffer is empty",
    "Invalid field descriptor",
    "Invalid index descriptor",
    "Record deleted",
    "Value out of range",
};
}  // namespace

const char* TblResultMessage(TResult code) {
  // Code 18 would already read past the array.
  return code < kMessages.size() ? kMessages[code] : "";
}
