// Byte-layout builders for test fixtures: table files of every family (dBASE,
// Paradox, Clarion, EJM) written byte by byte, with overrides for damaged
// headers. Header-only; include as "engine/table_builder.h".
//
//   tb::TTempDir dir;
//   auto path = dir.Write("t.dbf", tb::TDbfBuilder().Field("NAME", 'C', 10)
//                                      .Record({"Ana"}).Build());
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

using TByteVec = std::vector<uint8_t>;

// ---- Raw bytes -----------------------------------------------------------

// A growable byte image: every Put writes at an absolute offset and grows the
// image (zero-filled) as needed.
class TByteImage {
 public:
  TByteVec bytes;

  void Reserve(size_t n) {
    if (bytes.size() < n) bytes.resize(n, 0);
  }
  void Put8(size_t at, uint8_t v) {
    Reserve(at + 1);
    bytes[at] = v;
  }
  void Put16(size_t at, uint16_t v) {
    Put8(at, static_cast<uint8_t>(v));
    Put8(at + 1, static_cast<uint8_t>(v >> 8));
  }
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Put8(at + i, static_cast<uint8_t>(v >> (8 * i)));
  }
  void PutBytes(size_t at, const TByteVec& v) {
    Reserve(at + v.size());
    std::copy(v.begin(), v.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // The text's bytes, no terminator.
  void PutText(size_t at, std::string_view s) { PutBytes(at, TByteVec(s.begin(), s.end())); }
  void Append(const TByteVec& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
};

inline TByteVec Bytes(std::string_view s) { return TByteVec(s.begin(), s.end()); }

// s, cut or padded with pad to exactly n bytes.
inline TByteVec Padded(std::string_view s, size_t n, uint8_t pad = ' ') {
  TByteVec v(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(s.size(), n)));
  v.resize(n, pad);
  return v;
}

// ---- Files ---------------------------------------------------------------

inline void WriteFile(const std::string& path, const TByteVec& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline TByteVec ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TByteVec(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A private temporary folder, removed with everything in it on destruction.
class TTempDir {
 public:
  TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vexa-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to name inside the folder; returns the file's path.
  std::string Write(const std::string& name, const TByteVec& bytes) const {
    std::string p = PathOf(name);
    WriteFile(p, bytes);
    return p;
  }

 private:
  std::string path_;
};

// ---- dBASE ---------------------------------------------------------------

// dBASE III/IV (32-byte descriptors from 32) or dBASE 5/7 (48-byte descriptors
// from 68), chosen by the version byte: 0x05 and 0x9B take the long layout.
class TDbfBuilder {
 public:
  struct TField {
    std::string name;
    char type;
    uint8_t length;
    uint8_t decimals;
  };

  explicit TDbfBuilder(uint8_t version = 0x03) : version_(version) {}

  TDbfBuilder& Field(std::string name, char type, uint8_t length, uint8_t decimals = 0) {
    fields_.push_back({std::move(name), type, length, decimals});
    return *this;
  }
  // One text per field: numbers (N, F) right-aligned, others left-aligned,
  // padded with spaces to the field length. Deleted records carry "*".
  TDbfBuilder& Record(const std::vector<std::string>& values, bool deleted = false) {
    TByteVec r{static_cast<uint8_t>(deleted ? '*' : ' ')};
    for (size_t i = 0; i < fields_.size(); ++i) {
      std::string v = i < values.size() ? values[i] : "";
      const TField& f = fields_[i];
      if ((f.type == 'N' || f.type == 'F') && v.size() < f.length)
        v.insert(0, f.length - v.size(), ' ');
      TByteVec cell = Padded(v, f.length);
      r.insert(r.end(), cell.begin(), cell.end());
    }
    records_.push_back(std::move(r));
    return *this;
  }
  // A whole stored record, deletion mark included, exactly as given.
  TDbfBuilder& RawRecord(TByteVec stored) {
    records_.push_back(std::move(stored));
    return *this;
  }

  // Overrides for damaged or unusual headers.
  TDbfBuilder& RecordCount(uint32_t n) {
    recordCount_ = n;
    return *this;
  }
  TDbfBuilder& HeaderLength(uint16_t n) {
    headerLength_ = n;
    return *this;
  }
  TDbfBuilder& RecordSize(uint16_t n) {
    recordSize_ = n;
    return *this;
  }
  TDbfBuilder& PadAfterTerminator(size_t n) {
    pad_ = n;
    return *this;
  }
  TDbfBuilder& NoTerminator() {
    terminator_ = false;
    return *this;
  }
  // Ends the file with the byte 1A after the last record.
  TDbfBuilder& EndOfFileMark(bool on = true) {
    eofMark_ = on;
    return *this;
  }

  bool LongLayout() const { return version_ == 0x05 || version_ == 0x9B; }
  size_t FirstDescriptor() const { return LongLayout() ? 68 : 32; }
  size_t DescriptorLength() const { return LongLayout() ? 48 : 32; }
  uint16_t NaturalRecordSize() const {
    size_t n = 1;
    for (const auto& f : fields_) n += f.length;
    return static_cast<uint16_t>(n);
  }
  uint16_t NaturalHeaderLength() const {
    return static_cast<uint16_t>(FirstDescriptor() + DescriptorLength() * fields_.size() +
                                 (terminator_ ? 1 : 0) + pad_);
  }

  TByteVec Build() const {
    TByteImage img;
    const uint16_t headerLength = headerLength_.value_or(NaturalHeaderLength());
    img.Put8(0, version_);
    img.Put8(1, 126);  // last update: 2026-12-15
    img.Put8(2, 12);
    img.Put8(3, 15);
    img.Put32(4, recordCount_.value_or(static_cast<uint32_t>(records_.size())));
    img.Put16(8, headerLength);
    img.Put16(10, recordSize_.value_or(NaturalRecordSize()));
    const size_t nameArea = LongLayout() ? 32 : 11;
    const size_t typeAt = LongLayout() ? 32 : 11;
    size_t at = FirstDescriptor();
    for (const auto& f : fields_) {
      img.Reserve(at + DescriptorLength());
      img.PutText(at, f.name.substr(0, nameArea));
      img.Put8(at + typeAt, static_cast<uint8_t>(f.type));
      img.Put8(at + typeAt + (LongLayout() ? 1 : 5), f.length);
      img.Put8(at + typeAt + (LongLayout() ? 2 : 6), f.decimals);
      at += DescriptorLength();
    }
    if (terminator_) img.Put8(at++, 0x0D);
    img.Reserve(at + pad_);
    img.Reserve(headerLength);  // records follow the header (a header length stated
                                // too short leaves the descriptors in place)
    for (const auto& r : records_) img.Append(r);
    if (eofMark_) img.bytes.push_back(0x1A);
    return img.bytes;
  }

 private:
  uint8_t version_;
  std::vector<TField> fields_;
  std::vector<TByteVec> records_;
  std::optional<uint32_t> recordCount_;
  std::optional<uint16_t> headerLength_, recordSize_;
  size_t pad_ = 0;
  bool terminator_ = true;
  bool eofMark_ = false;
};

// ---- Paradox ---------------------------------------------------------------

// Paradox type codes.
enum : uint8_t {
  pxAlpha = 1,
  pxDate = 2,
  pxShort = 3,
  pxLong = 4,
  pxCurrency = 5,
  pxNumber = 6,
  pxLogical = 9,
  pxMemo = 12,
  pxBlob = 13,
  pxFmtMemo = 14,
  pxOle = 15,
  pxGraphic = 16,
  pxTime = 20,
  pxTimestamp = 21,
  pxAutoInc = 22,
  pxBcd = 23,
  pxBytes = 24,
};

// Paradox stored value forms, most significant byte first.
inline TByteVec PdxShort(int16_t v) {
  uint16_t u = static_cast<uint16_t>(static_cast<uint16_t>(v) + 0x8000u);
  return {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
}
inline TByteVec PdxLong(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v) + 0x80000000u;
  return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
}
inline TByteVec PdxNumber(double v) {
  uint64_t u;
  if (v >= 0) {
    double n = -v;
    std::memcpy(&u, &n, 8);
  } else {
    std::memcpy(&u, &v, 8);
    u = ~u;
  }
  TByteVec out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
  return out;
}
// Alpha text: the bytes, zero-padded to the column size.
inline TByteVec PdxAlpha(std::string_view s, size_t size) { return Padded(s, size, 0); }

// Concatenates stored columns into one record image.
inline TByteVec Join(std::initializer_list<TByteVec> parts) {
  TByteVec out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A Paradox table: 2048-byte header (longer when the fields need it), then
// blocks chained 1 -> 2 -> ... in file order, each with its 6-byte header
// (next block, previous block, offset of the last record in the block).
class TPxBuilder {
 public:
  struct TField {
    std::string name;
    uint8_t type;
    uint8_t size;  // the stored size byte; for BCD the digits after the point
    size_t Bytes() const { return type == pxBcd ? 17 : size; }
  };

  // version: 0x04 PARADOX3, 0x09 PARADOX4, 0x0B PARADOX5, 0x0C PARADOX7.
  explicit TPxBuilder(uint8_t version = 0x0C, uint8_t blockKiB = 2)
      : version_(version), blockKiB_(blockKiB) {}

  TPxBuilder& Field(std::string name, uint8_t type, uint8_t size) {
    fields_.push_back({std::move(name), type, size});
    return *this;
  }
  // A record image (RecordSize bytes; a shorter one is zero-padded).
  TPxBuilder& Record(TByteVec image) {
    image.resize(NaturalRecordSize(), 0);
    records_.push_back(std::move(image));
    return *this;
  }
  // Records per block; by default as many as fit.
  TPxBuilder& RecordsPerBlock(size_t n) {
    perBlock_ = n;
    return *this;
  }
  TPxBuilder& FileType(uint8_t t) {
    fileType_ = t;
    return *this;
  }

  // Overrides for damaged or unusual headers.
  TPxBuilder& RecordSize(uint16_t n) {
    recordSize_ = n;
    return *this;
  }
  TPxBuilder& HeaderLength(uint16_t n) {
    headerLength_ = n;
    return *this;
  }
  TPxBuilder& RecordCount(uint32_t n) {
    recordCount_ = n;
    return *this;
  }
  TPxBuilder& FieldCountByte(uint8_t n) {
    fieldCountByte_ = n;
    return *this;
  }
  TPxBuilder& BlockSizeByte(uint8_t n) {
    blockKiB_ = n;
    return *this;
  }
  TPxBuilder& Blocks(uint16_t first, uint16_t last) {
    first_ = first;
    last_ = last;
    return *this;
  }

  bool IsV3() const { return version_ == 0x03 || version_ == 0x04; }  // Paradox 3.0, 3.5
  size_t InfoOffset() const { return IsV3() ? 88 : 120; }
  size_t TableNameLength() const { return version_ == 0x0C ? 261 : 79; }
  size_t NamesOffset() const {
    return (IsV3() ? 171 : version_ == 0x0C ? 385 : 203) + 6 * fields_.size();
  }
  uint16_t NaturalRecordSize() const {
    size_t n = 0;
    for (const auto& f : fields_) n += f.Bytes();
    return static_cast<uint16_t>(n);
  }
  size_t BlockSize() const { return size_t{blockKiB_} * 1024; }
  size_t PerBlock() const {
    const size_t rs = std::max<size_t>(1, recordSize_.value_or(NaturalRecordSize()));
    const size_t fit = BlockSize() > 6 ? (BlockSize() - 6) / rs : 0;
    return std::max<size_t>(1, perBlock_ ? std::min(perBlock_, fit) : fit);
  }
  size_t BlockCount() const { return (records_.size() + PerBlock() - 1) / PerBlock(); }
  uint16_t NaturalHeaderLength() const {
    size_t end = NamesOffset();
    for (const auto& f : fields_) end += f.name.size() + 1;
    return static_cast<uint16_t>(std::max<size_t>(2048, (end + 2047) / 2048 * 2048));
  }

  TByteVec Build() const {
    TByteImage img;
    const uint16_t headerLength = headerLength_.value_or(NaturalHeaderLength());
    const uint16_t recordSize = recordSize_.value_or(NaturalRecordSize());
    const uint16_t blocks = static_cast<uint16_t>(BlockCount());
    img.Put16(0, recordSize);
    img.Put16(2, headerLength);
    img.Put8(4, fileType_);
    img.Put8(5, blockKiB_);
    img.Put32(6, recordCount_.value_or(static_cast<uint32_t>(records_.size())));
    img.Put16(10, static_cast<uint16_t>(blocks + 1));  // next free block
    img.Put16(12, blocks);                             // blocks in use
    img.Put16(14, first_.value_or(blocks ? 1 : 0));
    img.Put16(16, last_.value_or(blocks));
    img.Put8(33, fieldCountByte_.value_or(static_cast<uint8_t>(fields_.size())));
    img.Put8(57, version_);
    if (!IsV3()) img.Put16(106, 1250);  // code page
    size_t at = InfoOffset();
    for (const auto& f : fields_) {
      img.Put8(at++, f.type);
      img.Put8(at++, f.size);
    }
    const size_t tableName = InfoOffset() + 2 * fields_.size() + 4 + 4 * fields_.size();
    img.PutText(tableName, std::string("TABLE").substr(0, TableNameLength() - 1));
    at = NamesOffset();
    for (const auto& f : fields_) {
      img.PutText(at, f.name);
      img.Put8(at + f.name.size(), 0);
      at += f.name.size() + 1;
    }
    img.Reserve(headerLength);  // a header length stated too short keeps the names
    AppendBlocks(img, recordSize);
    return img.bytes;
  }

 private:
  void AppendBlocks(TByteImage& img, uint16_t recordSize) const {
    const size_t blocks = BlockCount();
    for (size_t b = 0; b < blocks; ++b) {
      const size_t base = img.bytes.size();
      const size_t first = b * PerBlock();
      const size_t count = std::min(PerBlock(), records_.size() - first);
      img.Reserve(base + BlockSize());
      img.Put16(base, static_cast<uint16_t>(b + 1 < blocks ? b + 2 : 0));
      img.Put16(base + 2, static_cast<uint16_t>(b));
      img.Put16(base + 4, static_cast<uint16_t>((count - 1) * recordSize));
      for (size_t i = 0; i < count; ++i) {
        TByteVec r = records_[first + i];
        r.resize(recordSize, 0);
        if (6 + (i + 1) * recordSize <= BlockSize()) img.PutBytes(base + 6 + i * recordSize, r);
      }
      img.bytes.resize(base + BlockSize());
    }
  }

  uint8_t version_, blockKiB_;
  uint8_t fileType_ = 0x02;
  size_t perBlock_ = 0;
  std::vector<TField> fields_;
  std::vector<TByteVec> records_;
  std::optional<uint16_t> recordSize_, headerLength_, first_, last_;
  std::optional<uint32_t> recordCount_;
  std::optional<uint8_t> fieldCountByte_;
};

// ---- Clarion ---------------------------------------------------------------

// Clarion type codes.
enum : uint8_t {
  clLong = 1,
  clReal = 2,
  clString = 3,
  clPicture = 4,
  clByte = 5,
  clShort = 6,
  clGroup = 7,
  clDecimal = 8,
};

// A Clarion 2 table: 85-byte header, field, key, picture and array sections,
// then records of a 5-byte prefix (status byte, 4 bytes 0) and the image.
class TClarionBuilder {
 public:
  struct TField {
    uint8_t type;
    std::string storedName;  // the 16-byte name area as stored, e.g. "CUS:NAME"
    uint16_t offset, length;
    uint8_t digits, decimals;
  };

  // A field at an explicit offset of the record image.
  TClarionBuilder& FieldAt(uint8_t type, std::string storedName, uint16_t offset, uint16_t length,
                           uint8_t digits = 0, uint8_t decimals = 0) {
    fields_.push_back({type, std::move(storedName), offset, length, digits, decimals});
    return *this;
  }
  // A field right after the previous one.
  TClarionBuilder& Field(uint8_t type, std::string storedName, uint16_t length, uint8_t digits = 0,
                         uint8_t decimals = 0) {
    uint16_t offset = 0;
    if (!fields_.empty())
      offset = static_cast<uint16_t>(fields_.back().offset + fields_.back().length);
    return FieldAt(type, std::move(storedName), offset, length, digits, decimals);
  }
  TClarionBuilder& Key(uint8_t components) {
    keys_.push_back(components);
    return *this;
  }
  TClarionBuilder& Pictures(uint16_t n) {
    pictures_ = n;
    return *this;
  }
  TClarionBuilder& Array(uint16_t elements) {
    arrays_.push_back(elements);
    return *this;
  }
  // A record image (DataSize bytes; zero-padded) with its status byte (0x10 = deleted).
  TClarionBuilder& Record(TByteVec image, uint8_t status = 0) {
    TByteVec r{status, 0, 0, 0, 0};
    r.insert(r.end(), image.begin(), image.end());
    records_.push_back(std::move(r));
    return *this;
  }

  // Overrides for damaged or unusual headers.
  TClarionBuilder& RecordSize(uint16_t n) {
    recordSize_ = n;
    return *this;
  }
  TClarionBuilder& RecordCount(uint32_t n) {
    recordCount_ = n;
    return *this;
  }
  TClarionBuilder& DeletedCount(uint32_t n) {
    deletedCount_ = n;
    return *this;
  }
  TClarionBuilder& FieldCountWord(uint16_t n) {
    fieldCount_ = n;
    return *this;
  }
  TClarionBuilder& PictureCountWord(uint16_t n) {
    pictureCount_ = n;
    return *this;
  }
  // Leaves the sections out of the file: the header claims them, the file ends at 85.
  TClarionBuilder& TruncateAfterHeader() {
    truncate_ = true;
    return *this;
  }

  uint16_t NaturalRecordSize() const {
    size_t end = 0;
    for (const auto& f : fields_) end = std::max<size_t>(end, size_t{f.offset} + f.length);
    return static_cast<uint16_t>(end + 5);
  }
  // Offset where the records begin.
  size_t DataStart() const {
    size_t at = 85 + 27 * fields_.size();
    for (uint8_t c : keys_) at += 19 + 6 * size_t{c};
    at += 258 * size_t{pictures_};
    for (uint16_t e : arrays_) at += 6 + 4 * size_t{e};
    return at;
  }

  TByteVec Build() const {
    TByteImage img;
    const uint16_t recordSize = recordSize_.value_or(NaturalRecordSize());
    img.PutText(0, "C3");
    img.Put8(4, static_cast<uint8_t>(keys_.size()));
    img.Put32(5, recordCount_.value_or(static_cast<uint32_t>(records_.size())));
    img.Put32(9, deletedCount_.value_or(static_cast<uint32_t>(CountDeleted())));
    img.Put16(13, fieldCount_.value_or(static_cast<uint16_t>(fields_.size())));
    img.Put16(15, pictureCount_.value_or(pictures_));
    img.Put16(17, static_cast<uint16_t>(arrays_.size()));
    img.Put16(19, recordSize);
    img.Put32(21, static_cast<uint32_t>(DataStart()));
    img.Reserve(85);
    if (truncate_) return img.bytes;
    size_t at = 85;
    for (const auto& f : fields_) {
      img.Reserve(at + 27);
      img.Put8(at, f.type);
      img.PutText(at + 1, f.storedName.substr(0, 16));
      img.Put16(at + 17, f.offset);
      img.Put16(at + 19, f.length);
      img.Put8(at + 21, f.digits);
      img.Put8(at + 22, f.decimals);
      at += 27;
    }
    for (uint8_t c : keys_) {
      img.Reserve(at + 19 + 6 * size_t{c});
      img.Put8(at, c);
      at += 19 + 6 * size_t{c};
    }
    at += 258 * size_t{pictures_};
    img.Reserve(at);
    for (uint16_t e : arrays_) {
      img.Reserve(at + 6 + 4 * size_t{e});
      img.Put16(at + 2, e);
      at += 6 + 4 * size_t{e};
    }
    for (auto r : records_) {
      r.resize(recordSize, 0);
      img.Append(r);
    }
    return img.bytes;
  }

 private:
  size_t CountDeleted() const {
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(),
                                             [](const TByteVec& r) { return r[0] == 0x10; }));
  }

  std::vector<TField> fields_;
  std::vector<uint8_t> keys_;
  std::vector<uint16_t> arrays_;
  uint16_t pictures_ = 0;
  std::vector<TByteVec> records_;
  std::optional<uint16_t> recordSize_, fieldCount_, pictureCount_;
  std::optional<uint32_t> recordCount_, deletedCount_;
  bool truncate_ = false;
};

// ---- EJM -------------------------------------------------------------------

// An EJM table: 85-byte header, 3-byte descriptors (kind = TColumnType value,
// width, decimals) from 85, zero-terminated names, then records of a 1-byte
// prefix and the image.
class TEjmBuilder {
 public:
  struct TField {
    std::string name;
    uint8_t kind, width, decimals;
  };

  TEjmBuilder& Field(std::string name, uint8_t kind, uint8_t width, uint8_t decimals = 0) {
    fields_.push_back({std::move(name), kind, width, decimals});
    return *this;
  }
  // A record image (DataSize bytes; zero-padded) after its prefix byte.
  TEjmBuilder& Record(TByteVec image, uint8_t prefix = ' ') {
    TByteVec r{prefix};
    r.insert(r.end(), image.begin(), image.end());
    records_.push_back(std::move(r));
    return *this;
  }

  // Overrides for damaged or unusual headers.
  TEjmBuilder& HeaderLength(uint16_t n) {
    headerLength_ = n;
    return *this;
  }
  TEjmBuilder& RecordSize(uint16_t n) {
    recordSize_ = n;
    return *this;
  }
  TEjmBuilder& RecordCount(uint32_t n) {
    recordCount_ = n;
    return *this;
  }
  TEjmBuilder& DeletedCount(uint32_t n) {
    deletedCount_ = n;
    return *this;
  }
  TEjmBuilder& FieldCountWord(uint16_t n) {
    fieldCount_ = n;
    return *this;
  }

  uint16_t NaturalRecordSize() const {
    size_t n = 1;
    for (const auto& f : fields_) n += f.width;
    return static_cast<uint16_t>(n);
  }
  size_t NamesOffset() const { return 85 + 3 * fields_.size(); }
  uint16_t NaturalHeaderLength() const {
    size_t end = NamesOffset();
    for (const auto& f : fields_) end += f.name.size() + 1;
    return static_cast<uint16_t>(end);
  }

  TByteVec Build() const {
    TByteImage img;
    const uint16_t headerLength = headerLength_.value_or(NaturalHeaderLength());
    const uint16_t recordSize = recordSize_.value_or(NaturalRecordSize());
    img.PutBytes(0, {0x09, 0x04, 0x4A, 0x13});
    img.Put16(5, headerLength);
    img.Put16(9, recordSize);
    img.Put16(13, fieldCount_.value_or(static_cast<uint16_t>(fields_.size())));
    img.Put32(15, recordCount_.value_or(static_cast<uint32_t>(records_.size())));
    img.Put32(19, deletedCount_.value_or(0));
    size_t at = 85;
    for (const auto& f : fields_) {
      img.PutBytes(at, {f.kind, f.width, f.decimals});
      at += 3;
    }
    for (const auto& f : fields_) {
      img.PutText(at, f.name);
      img.Put8(at + f.name.size(), 0);
      at += f.name.size() + 1;
    }
    img.Reserve(std::max<size_t>(85, headerLength));  // a short stated length keeps the names
    for (auto r : records_) {
      r.resize(recordSize, 0);
      img.Append(r);
    }
    return img.bytes;
  }

 private:
  std::vector<TField> fields_;
  std::vector<TByteVec> records_;
  std::optional<uint16_t> headerLength_, recordSize_, fieldCount_;
  std::optional<uint32_t> recordCount_, deletedCount_;
};

}  // namespace tb
