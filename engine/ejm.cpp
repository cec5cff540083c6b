/*
 * Turns the header bytes in h->Head into the handle's counters, record layout and field list. The
 * fixed values come first, since the record layout sets the DataSize that the field checks compare
 * against. One loop then walks two areas in step, the 3-byte descriptors and the zero-terminated
 * names behind them, while adding up widths to place the columns. A refusal stops the parse at
 * once and leaves the values set so far in the handle.
 */
#include "engine/ejm.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/fields.h"
#include "engine/head.h"

// Reads the same two bytes that TblParseEjm stores as DataStart.
uint32_t TblEjmHeaderLength(TBytes head) { return HeadU16LE<kEjmHeaderLengthAt>(head); }

TResult TblParseEjm(TTableHandle* h) {
  TBytes head(h->Head);
  const uint16_t headerLength = HeadU16LE<kEjmHeaderLengthAt>(head);
  const uint16_t recordSize = HeadU16LE<kEjmRecordSizeAt>(head);
  const uint16_t fieldCount = HeadU16LE<kEjmFieldCountAt>(head);
  const uint32_t records = HeadU32LE<kEjmRecordsAt>(head);
  const uint32_t deleted = HeadU32LE<kEjmDeletedAt>(head);
  h->DataStart = headerLength;
  h->FieldCount = fieldCount;
  if (TResult r = TblSetCounter(h, "record", records, &h->RecordCount)) return r;
  if (TResult r = TblSetCounter(h, "deleted record", deleted, &h->DeletedCount)) return r;
  // The 1 is the prefix byte; column offsets below count from the byte after it.
  if (TResult r = TblSetRecordLayout(h, recordSize, 1)) return r;

  // Descriptors and names lie inside the stated header.
  const size_t limit = std::min<size_t>(head.size(), headerLength);
  // Two fields end their descriptors at 85 + 6 = 91, so a stated length of 90 is refused. The test
  // also keeps the raw pointer in the loop inside head.
  if (!InBounds(limit, kEjmDescriptorsAt, kEjmDescriptorSize * fieldCount)) {
    h->Refusal = "EJM: the descriptors of " + std::to_string(fieldCount) + " fields end at byte " +
                 std::to_string(kEjmDescriptorsAt + kEjmDescriptorSize * fieldCount) +
                 ", past the stated header length " + std::to_string(headerLength);
    return tblInvalidFile;
  }
  h->NamesOffset = static_cast<int32_t>(kEjmDescriptorsAt + kEjmDescriptorSize * fieldCount);

  h->Fields.assign(fieldCount, TFieldDesc{});
  size_t namePos = static_cast<size_t>(h->NamesOffset);
  uint32_t offset = 0;
  for (uint16_t n = 1; n <= fieldCount; ++n) {
    const uint8_t* raw = head.data() + kEjmDescriptorsAt + kEjmDescriptorSize * (n - 1);
    std::string_view name;
    // The next name starts where this one ended, so a missing zero byte leaves no way to find the
    // later names and the parse stops.
    auto next = TblReadZeroTerminated(head, namePos, limit, &name);
    if (!next) {
      h->Refusal = "EJM: the name of field " + std::to_string(n) +
                   " does not end before the stated header length " + std::to_string(headerLength);
      return tblInvalidFile;
    }
    // Must precede the cast of offset to 16 bits: a column that passes starts at or before
    // DataSize, which is itself 16 bits. With a DataSize of 10, widths 4 and 6 land at 0 and 4,
    // and one more byte is refused.
    if (TResult r = TblCheckFieldFits(h, n, offset, raw[1])) return r;
    TFieldDesc& d = h->Fields[n - 1];
    d.Number = n;
    TblCopyFieldName(name, d.Name);
    // An unknown type code does not refuse the table; the column keeps its width and place.
    d.Kind = raw[0] < kColumnTypeCount ? raw[0] : static_cast<uint8_t>(ftUnknown);
    d.Width = d.FileWidth = d.ValueSize = raw[1];
    d.Decimals = raw[2];
    d.Offset = static_cast<uint16_t>(offset);
    namePos = *next;
    offset += raw[1];
  }
  return tblOk;
}
