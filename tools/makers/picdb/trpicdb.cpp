// trpicdb build OUT.dat LIST.txt   -- LIST lines: "PNG-path number city terrain"; the pictures are
//                                     stored as JPEG, their bytes contiguous behind the table.
// trpicdb sheet DB.dat OUT.png     -- every picture of a database, decoded back from its bytes, on
//                                     one sheet grouped by size.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Image.h"

namespace {

// The file begins with a 16-byte header and 5001 records of 28 bytes, so the first picture byte
// lies at 16 + 140028 = 140044. Build and Sheet both derive their offsets from these constants.
constexpr uint32_t kHeader = 16, kRecord = 28, kSlots = 5001, kTable = kHeader + kSlots * kRecord;
constexpr int kQuality = 90;

// Stores the low byte first and drops bits above 16 without notice: 70000 would be stored as 4464.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
uint32_t Get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

// Baseline JPEG, 4:4:4 so thin bright lines (lights, snow) keep their colour.
std::vector<uint8_t> EncodeJpeg(const trm::Image& img) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The standard handler prints a message and ends the process on a fatal libjpeg error, so the
  // calls below have no results to test.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates and grows the memory itself. The pointer and size are
  // final after jpeg_finish_compress, and the caller has to free the buffer.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = (JDIMENSION)img.w;
  c.image_height = (JDIMENSION)img.h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. They also reset quality
  // and sampling, so those are set afterwards.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, kQuality, TRUE);
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  // Huffman tables are fitted to each picture, which costs an extra pass but makes the data
  // smaller without changing the pixels.
  c.optimize_coding = TRUE;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row((size_t)img.w * 3);
  while (c.next_scanline < c.image_height) {
    const int y = (int)c.next_scanline;
    for (int x = 0; x < img.w; ++x) {
      // libjpeg wants three bytes per pixel, so the row is repacked and alpha is left out.
      const uint8_t* p = img.At(x, y);
      row[(size_t)x * 3] = p[0];
      row[(size_t)x * 3 + 1] = p[1];
      row[(size_t)x * 3 + 2] = p[2];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

// Replaces img only once the header has been read. The result has the size stored in the JPEG and
// is opaque.
bool DecodeJpeg(const uint8_t* data, size_t size, trm::Image& img) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, (unsigned long)size);
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  // The output colour space has to be chosen between reading the header and starting; the output
  // size is filled in by the start.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  img = trm::Image((int)d.output_width, (int)d.output_height, trm::Rgb{0, 0, 0});
  std::vector<uint8_t> row((size_t)d.output_width * 3);
  while (d.output_scanline < d.output_height) {
    const int y = (int)d.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
    for (int x = 0; x < img.w; ++x) img.Set(x, y, trm::Rgb{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

// Collects the table and the picture bytes in memory and opens the output after the last list line
// has passed, so a bad line or unreadable PNG leaves an existing database untouched.
int Build(const std::string& outPath, const std::string& listPath) {
  std::ifstream list(listPath);
  if (!list) {
    fprintf(stderr, "trpicdb: cannot read %s\n", listPath.c_str());
    return 1;
  }
  std::vector<uint8_t> table(kTable, 0);
  // 0xFFFF in a record's first field marks a free slot. The loop stops before the last record,
  // which stays all zero.
  for (uint32_t k = 0; k < kSlots - 1; ++k) Put16(table, kHeader + k * kRecord, 0xFFFF);
  std::vector<uint8_t> body;
  std::string line;
  uint32_t count = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string png;
    uint32_t number = 0, city = 0, terrain = 0;
    // The number is also the index into the table, so it must lie in 2001..4999. Words are split
    // at whitespace, so a path cannot contain spaces.
    if (!(in >> png >> number >> city >> terrain) || number < 2001 || number >= kSlots - 1) {
      fprintf(stderr, "trpicdb: bad line: %s\n", line.c_str());
      return 1;
    }
    trm::Image img;
    std::string err;
    if (!trm::ReadPng(png, img, &err)) {
      fprintf(stderr, "trpicdb: %s: %s\n", png.c_str(), err.c_str());
      return 1;
    }
    const std::vector<uint8_t> jpeg = EncodeJpeg(img);
    const size_t r = kHeader + number * kRecord;
    // A second picture for one slot is refused; it would replace the record and leave the first
    // picture's bytes in the file with nothing pointing to them.
    if (Get16(table, r) != 0xFFFF) {
      fprintf(stderr, "trpicdb: number %u given twice\n", number);
      return 1;
    }
    Put16(table, r, number);
    Put16(table, r + 4, 5);  // JPEG
    Put32(table, r + 8, (uint32_t)jpeg.size());
    // Offsets count from the start of the file and are taken before the bytes are appended. If the
    // first picture has 3000 bytes, the second starts at 140044 + 3000 = 143044.
    Put32(table, r + 12, kTable + (uint32_t)body.size());
    Put16(table, r + 16, (uint32_t)img.w);
    Put16(table, r + 18, (uint32_t)img.h);
    Put16(table, r + 20, city);
    Put16(table, r + 22, terrain);
    body.insert(body.end(), jpeg.begin(), jpeg.end());
    ++count;
  }
  Put32(table, 0, kHeader);
  Put32(table, 4, 5);
  Put32(table, 8, count);
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(table.data()), (std::streamsize)table.size());
  out.write(reinterpret_cast<const char*>(body.data()), (std::streamsize)body.size());
  // One test covers the open and both writes, because writing to a stream that failed to open
  // leaves it failed.
  if (!out) {
    fprintf(stderr, "trpicdb: cannot write %s\n", outPath.c_str());
    return 1;
  }
  printf("trpicdb: %u pictures, %zu bytes\n", count, table.size() + body.size());
  return 0;
}

int Sheet(const std::string& dbPath, const std::string& outPath) {
  std::vector<uint8_t> db;
  if (!trm::ReadFile(dbPath, db) || db.size() < kTable) {
    fprintf(stderr, "trpicdb: cannot read %s\n", dbPath.c_str());
    return 1;
  }
  // Rows by size, in the order of the car shapes.
  std::map<std::pair<int, int>, std::vector<trm::Image>> bySize;
  for (uint32_t k = 0; k < kSlots - 1; ++k) {
    const size_t r = kHeader + k * kRecord;
    const uint32_t size = Get32(db, r + 8), offset = Get32(db, r + 12);
    // Free, empty and out-of-bounds records are skipped. The sum is made in 64 bits because offset
    // + size could wrap in 32 and pass the test.
    if (Get16(db, r) == 0xFFFF || size == 0 || (uint64_t)offset + size > db.size()) continue;
    trm::Image img;
    if (!DecodeJpeg(db.data() + offset, size, img)) continue;
    bySize[{img.w, img.h}].push_back(img);
  }
  const int gap = 8, columns = 9;
  int sheetW = 0, sheetH = gap;
  // This pass measures the sheet and the later one places the pictures, so both must use the same
  // spacing formula.
  for (auto& [size, images] : bySize) {
    const int perRow = std::min<int>(columns, (int)images.size());
    sheetW = std::max(sheetW, gap + perRow * (size.first + gap));
    // The division rounds up: 20 pictures at 9 a row need (20 + 8) / 9 = 3 rows, and at height 30
    // the group takes 3 * 38 + 8 = 122 pixels.
    sheetH += (int)((images.size() + columns - 1) / columns) * (size.second + gap) + gap;
  }
  trm::Image sheet(sheetW, sheetH, trm::Rgb{40, 44, 56});
  int y = gap;
  for (auto& [size, images] : bySize) {
    for (size_t i = 0; i < images.size(); ++i) {
      const int col = (int)(i % columns), row = (int)(i / columns);
      trm::Blit(sheet, images[i], gap + col * (size.first + gap), y + row * (size.second + gap), false);
    }
    y += (int)((images.size() + columns - 1) / columns) * (size.second + gap) + gap;
  }
  std::string err;
  if (!trm::WritePng(outPath, sheet, false, &err)) {
    fprintf(stderr, "trpicdb: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Exit code 2 means wrong arguments, 1 a failed command and 0 success.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "sheet") == 0) return Sheet(argv[2], argv[3]);
  fprintf(stderr, "usage: trpicdb build OUT.dat LIST.txt | trpicdb sheet DB.dat OUT.png\n");
  return 2;
}
