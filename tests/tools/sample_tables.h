// Tables the tool tests share, made by our own table builder.
#pragma once

#include <cstdint>
#include <cstring>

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

// A dBASE III table of six columns, holding two live records and a deleted
// one between them when records is true.
inline tb::TByteVec SampleDbf(bool records) {
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 12)
      .Field("QTY", 'N', 6)
      .Field("PRICE", 'N', 8, 2)
      .Field("BORN", 'D', 8)
      .Field("OK", 'L', 1)
      .Field("BIG", 'N', 11);
  if (records) {
    b.Record({"Ana", "42", "3.50", "19991231", "T", "-100000"});
    b.Record({"gone", "1", "1", "20000101", "T", "1"}, true);
    b.Record({"Say \"hi\", ok", "-7", "", "", "F", ""});
  }
  return b.EndOfFileMark().Build();
}

// A Clarion 2 table of five columns, holding a live and a deleted record when records is true.
inline tb::TByteVec SampleClarion(bool records) {
  tb::TClarionBuilder b;
  b.Field(tb::clString, "CUS:NAME", 6)
      .Field(tb::clLong, "CUS:HIREDATE", 4)
      .Field(tb::clDecimal, "CUS:PRICE", 3, 5, 2)
      .Field(tb::clByte, "CUS:AGE", 1)
      .Field(tb::clReal, "CUS:RATE", 8);
  if (records) {
    const double rate = 0.125;
    tb::TByteVec realBytes(8);
    std::memcpy(realBytes.data(), &rate, 8);
    const tb::TByteVec image = tb::Join({tb::Padded("\x80\x42", 6, 0),
                                         {0xDF, 0x21, 0x01, 0x00},
                                         {0x81, 0x23, 0x45},
                                         {200},
                                         realBytes});
    b.Record(image).Record(image, 0x10);
  }
  return b.Build();
}

}  // namespace tooltest
