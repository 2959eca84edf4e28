// The compound document as xlrd's reader of the container finds its
// streams: short ones in the mini stream, long ones in sectors, the sector
// table continued in DIFAT sectors, and the names it refuses.
#include "platform/report/CompoundFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/rtl/Exceptions.h"
#include "tests/platform/report/XlsReadBack.h"

namespace {

using namespace vcl;

std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(random());
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uint32_t Header32(const std::string& doc, size_t at) {
  return std::uint32_t(std::uint8_t(doc[at])) | std::uint32_t(std::uint8_t(doc[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(doc[at + 2])) << 16 | std::uint32_t(std::uint8_t(doc[at + 3])) << 24;
}

TEST(CompoundFile, StreamsOfEverySizeReadBack) {
  xlstest::ScratchFolder folder;
  // Around the mini stream's limit (4096) and the sector size, several short
  // streams sharing the mini stream, and one long enough for DIFAT sectors
  // (more than 109 FAT sectors of 128 entries: 109 * 128 * 512 bytes).
  const std::vector<std::pair<std::string, size_t>> sizes = {
      {"Empty", 0},      {"One", 1},           {"Mini63", 63},
      {"Mini64", 64},    {"Mini4095", 4095},   {"Big4096", 4096},
      {"Big4097", 4097}, {"Sector513", 70000}, {"Workbook", 109 * 128 * 512 + 1}};
  std::vector<std::string> contents;
  std::vector<TCompoundStream> streams;
  for (size_t i = 0; i < sizes.size(); ++i) contents.push_back(Bytes(sizes[i].second, unsigned(i)));
  for (size_t i = 0; i < sizes.size(); ++i)
    streams.push_back({std::u16string(sizes[i].first.begin(), sizes[i].first.end()), contents[i]});
  const std::string doc = BuildCompoundFile(streams);
  ASSERT_EQ(doc.size() % 512, 0u);
  EXPECT_EQ(doc.substr(0, 8), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  EXPECT_GT(Header32(doc, 72), 0u);  // DIFAT sectors
  EXPECT_GT(Header32(doc, 64), 0u);  // mini FAT sectors
  const std::string path = folder.File("doc.cfb");
  std::ofstream(path, std::ios::binary) << doc;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i].second == 0) continue;  // xlrd's reader gives nothing for an empty stream
    SCOPED_TRACE(sizes[i].first);
    const std::string out = folder.File("out");
    ASSERT_EQ(xlstest::ExtractStream(path, sizes[i].first, out), "");
    const std::string back = ReadFile(out);
    ASSERT_EQ(back.size(), contents[i].size());
    EXPECT_TRUE(back == contents[i]);
  }
}

TEST(CompoundFile, RefusesNamesThatAreEmptyTooLongOrTwice) {
  const std::vector<std::vector<TCompoundStream>> refused = {
      {{u"", "x"}},
      {{std::u16string(32, u'a'), "x"}},
      {{u"Workbook", "x"}, {u"WORKBOOK", "y"}},
  };
  for (const auto& streams : refused) EXPECT_THROW(BuildCompoundFile(streams), EInOutError);
  EXPECT_NO_THROW(BuildCompoundFile({{std::u16string(31, u'a'), "x"}}));
}

}  // namespace

namespace {

// A produced stream goes out in its pieces; one that gives another length
// than it declared, or that is short enough for the mini stream, is refused.
TEST(CompoundFile, ProducedStreamsAreTheirPiecesAndNoOtherLength) {
  const std::string bytes = Bytes(70000, 3);
  auto pieces = [&](size_t cut) {
    return [&, cut](const std::function<void(std::string_view)>& write) {
      for (size_t at = 0; at < bytes.size(); at += cut) write(std::string_view(bytes).substr(at, cut));
    };
  };
  const std::string whole = BuildCompoundFile({{u"Workbook", bytes}});
  for (size_t cut : {size_t(1000), size_t(4096), size_t(65536)})
    EXPECT_TRUE(BuildCompoundFile({{u"Workbook", bytes.size(), pieces(cut)}}) == whole) << cut;
  EXPECT_THROW(BuildCompoundFile({{u"Workbook", bytes.size() + 1, pieces(1000)}}), EInOutError);
  EXPECT_THROW(BuildCompoundFile({{u"Workbook", bytes.size() - 1, pieces(1000)}}), EInOutError);
  EXPECT_THROW(BuildCompoundFile({{u"Small", 100,
                                   [](const std::function<void(std::string_view)>& write) {
                                     write(std::string(100, 'x'));
                                   }}}),
               EInOutError);
}

}  // namespace
