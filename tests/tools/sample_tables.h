// Tables the tool tests share, made by our own table builder.
#pragma once

#include <cstdint>

#include "engine/table_builder.h"

namespace tooltest {

// A Paradox 7 table with a column of every kind the dump writes (file type 2,
// no key), holding two records when records is true: values in the first,
// zeros and blanks in the second. 29 February 2004 is day 731640;
// 10:30:00.250 is 37800250 ms.
inline tb::TByteVec SamplePx(bool records = true, uint8_t fileType = 2) {
  tb::TPxBuilder b(0x0C, 1);
  b.Field("Name", tb::pxAlpha, 6)
      .Field("S", tb::pxShort, 2)
      .Field("L", tb::pxLong, 4)
      .Field("N", tb::pxNumber, 8)
      .Field("D", tb::pxDate, 4)
      .Field("B", tb::pxLogical, 1)
      .Field("T", tb::pxTime, 4)
      .Field("TS", tb::pxTimestamp, 8)
      .Field("X", tb::pxBytes, 2);
  b.FileType(fileType);
  if (records) {
    b.Record(tb::Join({tb::PdxAlpha("\xBA\x61\"\n", 6),
                       tb::PdxShort(-5),
                       tb::PdxLong(70000),
                       tb::PdxNumber(-0.1),
                       tb::PdxLong(731640),
                       {0x81},
                       tb::PdxLong(37800250),
                       tb::PdxNumber(731640.0 * 86400000 + 37800250),
                       {0xAB, 0x01}}));
    b.Record(tb::Join({tb::PdxAlpha("", 6),
                       tb::PdxShort(0),
                       tb::PdxLong(0),
                       tb::PdxNumber(1e21),
                       {0, 0, 0, 0},
                       {0x80},
                       {0, 0, 0, 0},
                       tb::TByteVec(8, 0),
                       {0, 0}}));
  }
  return b.Build();
}

}  // namespace tooltest
