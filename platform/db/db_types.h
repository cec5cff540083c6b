// Basic types of the data-access framework: states, events, fetch modes,
// bookmarks, key values and the framework's exception.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "base/column_type.h"

using TFieldType = TColumnType;

enum TDataSetState : uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

// Notifications a dataset sends to its data sources and their links.
// Info: a TField* (as intptr_t) for deFieldChange/deRecordChange/deFocusControl,
// the number of rows the buffer window moved for deDataSetScroll, else 0.
enum TDataEvent : uint8_t {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange,
};

enum TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TUpdateStatus : uint8_t { usUnmodified, usModified, usInserted, usDeleted };
enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
enum TDataAction : uint8_t { daFail, daAbort, daRetry };

// Sets of options are bit masks of these values.
using TLocateOptions = unsigned;
constexpr TLocateOptions loCaseInsensitive = 1u << 0;
constexpr TLocateOptions loPartialKey = 1u << 1;

using TResyncMode = unsigned;
constexpr TResyncMode rmExact = 1u << 0;
constexpr TResyncMode rmCenter = 1u << 1;

using TFieldAttributes = unsigned;
constexpr TFieldAttributes faHiddenCol = 1u << 0;
constexpr TFieldAttributes faReadonly = 1u << 1;
constexpr TFieldAttributes faRequired = 1u << 2;
constexpr TFieldAttributes faLink = 1u << 3;
constexpr TFieldAttributes faUnNamed = 1u << 4;
constexpr TFieldAttributes faFixed = 1u << 5;

// A record buffer: a block of the dataset's record buffer size, owned by the dataset.
using TRecordBuffer = uint8_t*;
// A bookmark: BookmarkSize bytes copied out of a record buffer.
using TBookmark = std::vector<uint8_t>;

// A key value: null, text (8-bit, the table's code page), integer, float or logical.
using TVariant = std::variant<std::monostate, std::string, int64_t, double, bool>;
// Text form of a key value; null gives empty text.
std::string VarToStr(const TVariant& value);

// Raised by the framework for misuse and missing or mismatched fields.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Raises EDatabaseError with message, prefixed "<name>: " when name is not empty.
[[noreturn]] void DatabaseError(const std::string& message, const std::string& name = {});

// The application's default exception report: shows the exception's message.
// Without a handler installed the message goes to stderr.
void ApplicationHandleException(std::exception_ptr error);
void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler);
