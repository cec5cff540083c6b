// Shared checks for the table-open tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/tbl.h"

namespace open_support {

// What one descriptor must hold.
struct TFieldExpect {
  std::string name;
  uint8_t kind;
  // Three sizes are kept apart: this one is the declared width, fileWidth the bytes taken in the
  // record, valueSize the bytes of the value handed out. A Paradox logical has 1, 1 and 2.
  uint16_t width;
  uint8_t decimals;
  uint16_t offset;
  uint16_t fileWidth;
  uint16_t valueSize;
};

inline void ExpectFields(const TTableHandle& h, const std::vector<TFieldExpect>& expected) {
  // The size checks keep the loop in range. When one fails, it ends this function but not the test
  // that called it.
  ASSERT_EQ(h.FieldCount, expected.size());
  ASSERT_EQ(h.Fields.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const TFieldDesc& d = h.Fields[i];
    const TFieldExpect& e = expected[i];
    SCOPED_TRACE("field " + std::to_string(i + 1) + " " + e.name);
    EXPECT_EQ(d.Number, i + 1);
    EXPECT_EQ(std::string(d.Name), e.name);
    // Compared by type name so that a failure reads in words.
    EXPECT_EQ(ColumnTypeName(d.Kind), std::string(ColumnTypeName(e.kind)));
    EXPECT_EQ(d.Width, e.width);
    EXPECT_EQ(d.Decimals, e.decimals);
    EXPECT_EQ(d.Offset, e.offset);
    EXPECT_EQ(d.FileWidth, e.fileWidth);
    EXPECT_EQ(d.ValueSize, e.valueSize);
  }
}

// Opens read-only and shared; returns the result code.
inline TResult Open(const std::string& path, THandlePtr& h) {
  return TblOpen(path, true, false, h);
}

}  // namespace open_support
