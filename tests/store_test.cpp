// The store's life, the growth of its arrays and the output file.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "exchange/Kinds.h"
#include "platform/Platform.h"
#include "support.h"
#include "util/MyFunc.h"

namespace {

// Checks every default that a fresh store and DataInit promise.
void ExpectDefaults(TExData& d) {
  TExDataProbe p(d);
  for (bool flag : {p.w_FlgLGrp(), p.w_FlgLay(), p.w_FlgCol(), p.w_FlgLtp(), p.w_FlgWid(), p.w_FlgMjs(), p.w_FlgMbs(),
                    p.w_FlgFont(), p.w_FlgPCol(), p.w_FlgSCol()})
    EXPECT_TRUE(flag);
  EXPECT_EQ(p.w_IPNo(), 0);
  EXPECT_EQ(p.w_Col(), 1);
  EXPECT_EQ(p.w_Ltp(), 1);
  EXPECT_EQ(p.w_Mjs(), 1);
  EXPECT_EQ(p.w_MjsW(), 2.0);
  EXPECT_EQ(p.w_MjsC(), 1);
  EXPECT_EQ(p.w_Font(), U("<ＭＳ ゴシック>"));
  EXPECT_EQ(p.w_Attr(), 0);
  EXPECT_EQ(p.w_CrvNo(), 0);
  EXPECT_FALSE(p.w_CrvFl());
  EXPECT_FALSE(p.w_DimFl());
  EXPECT_EQ(p.w_PtCol(), 1);
  EXPECT_EQ(p.w_SlCol(), 0);

  EXPECT_FALSE(d.MojiCode);
  EXPECT_EQ(d.Jikukaku, 0.0);
  EXPECT_TRUE(d.ZumenFile.empty());
  for (double scale : d.LGrpScale) EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(d.ZumenXsize, 1189.0);
  EXPECT_EQ(d.ZumenYsize, 841.0);
  for (int s = 1; s <= 10; ++s) {
    EXPECT_EQ(d.Mojisyu[s].MjsW, 3.0);
    EXPECT_EQ(d.Mojisyu[s].MjsH, 3.0);
    EXPECT_EQ(d.Mojisyu[s].MjsD, 0.0);
    EXPECT_EQ(d.Mojisyu[s].MjsC, 2);
  }
  EXPECT_FALSE(d.Zusun);
  EXPECT_EQ(d.CurCol, 1);
  EXPECT_EQ(d.CurLtp, 1);
  EXPECT_EQ(d.CurMjs, 1);
  EXPECT_EQ(d.CurMjsW, 2.0);
  EXPECT_TRUE(d.CurFont.empty());
  ASSERT_EQ(d.IPoints.size(), 100u);
  for (const TExIndPoint& point : d.IPoints) EXPECT_FALSE(point.flg);
  EXPECT_EQ(d.IPointN, 0);
  EXPECT_FALSE(d.WidF);
  EXPECT_EQ(d.LGrpStat, std::vector<int32_t>(16, 0));
  EXPECT_EQ(d.LGrpName, std::vector<std::u16string>(16));
  EXPECT_EQ(d.LayStat, std::vector<int32_t>(256, 0));
  EXPECT_EQ(d.LayName, std::vector<std::u16string>(256));

  for (int32_t count : {d.EntN, d.t_MemN, d.t_PLineN}) EXPECT_EQ(count, 0);
  TExKinds::ForEach([&d](const auto& kind) {
    EXPECT_EQ(d.*kind.count, 0) << kind.name;
    EXPECT_TRUE((d.*kind.array).empty()) << kind.name;
  });
  EXPECT_TRUE(d.EntNo.empty());
  EXPECT_TRUE(d.t_Mem.empty());

  const TExEntLine& sun = d.EntSunLine;
  EXPECT_EQ(sun.att.Col, 1);
  EXPECT_EQ(sun.att.Ltp, 1);
  EXPECT_EQ(sun.att.LGrp, 0);
  EXPECT_EQ(sun.CrvNo, 0);
  EXPECT_EQ(sun.x1, 0.0);
  EXPECT_EQ(sun.x2, 1.0);
  EXPECT_EQ(sun.y2, 0.0);
  EXPECT_EQ(d.aCol, 0);
  EXPECT_EQ(d.aSCol, 0);
}

TEST(Store, StartsWithEveryDefault) {
  TExData d;
  ExpectDefaults(d);
  for (int32_t entry : d.RGB) EXPECT_EQ(entry, 0);
}

TEST(Store, DataInitResetsAFilledStoreButKeepsThePalette) {
  TExData d;
  TExDataProbe p(d);
  p.w_Col() = 7;
  p.w_FlgCol() = false;
  p.w_Font() = u"x";
  d.ZumenFile = u"a.zmn";
  d.Mojisyu[4].MjsW = 9;
  d.LayName[200] = u"wall";
  d.IPoints[5].flg = true;
  d.RGB[356] = 123;
  p.AddEntNo(kKindText, 0);
  GrowByOne(d.EntText, d.EntTextN).st = u"t";
  d.SendMem(u"hd");
  d.DataInit();
  ExpectDefaults(d);
  EXPECT_EQ(d.RGB[356], 123);
}

// Every growing array of the store, however its entries come: its length is
// the smallest multiple of 1000 that holds the count, and the entries stay.
TEST(Store, EveryArrayGrowsInBlocksOfAThousand) {
  struct TCase {
    const char* name;
    std::function<void(TExData&, int32_t)> add;  // adds entry i
    std::function<int32_t(const TExData&)> count;
    std::function<std::vector<size_t>(const TExData&)> lengths;
    std::function<bool(const TExData&, int32_t)> holds;  // entry i is the one added as i
  };
  const auto lineLengths = [](const TExData& d) { return std::vector<size_t>{d.EntLine.size(), d.EntNo.size()}; };
  const auto lineHolds = [](const TExData& d, int32_t i) {
    return d.EntLine[static_cast<size_t>(i)].y2 == i && d.EntNo[static_cast<size_t>(i)].no == i;
  };
  const TCase cases[] = {
      {"command buffer", [](TExData& d, int32_t i) { d.SendMem(IntStr(i)); },
       [](const TExData& d) { return d.t_MemN; }, [](const TExData& d) { return std::vector{d.t_Mem.size()}; },
       [](const TExData& d, int32_t i) { return d.t_Mem[static_cast<size_t>(i)] == IntStr(i); }},
      {"order list", [](TExData& d, int32_t i) { TExDataProbe(d).AddEntNo(kKindLine, i); },
       [](const TExData& d) { return d.EntN; }, [](const TExData& d) { return std::vector{d.EntNo.size()}; },
       [](const TExData& d, int32_t i) { return d.EntNo[static_cast<size_t>(i)].no == i; }},
      {"lines read", [](TExData& d, int32_t i) { TExDataProbe(d).ReadTempLine(u"0 0 1 " + IntStr(i)); },
       [](const TExData& d) { return d.EntLineN; }, lineLengths, lineHolds},
      {"lines appended", [](TExData& d, int32_t i) { d.A_Line(0, 0, 1, i); },
       [](const TExData& d) { return d.EntLineN; }, lineLengths, lineHolds},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TExData d;
    for (int32_t i = 0; i < 2001; ++i) {
      c.add(d, i);
      const size_t expected = (static_cast<size_t>(i) + 1000) / 1000 * 1000;
      for (const size_t length : c.lengths(d)) ASSERT_EQ(length, expected) << i + 1 << " entries";
    }
    EXPECT_EQ(c.count(d), 2001);
    for (const int32_t i : {0, 999, 1000, 2000}) EXPECT_TRUE(c.holds(d, i)) << "entry " << i;
  }
}

TEST(Store, MakeEntAttrTakesTheRunningStateAndCopyEntAttrEveryField) {
  TExData d;
  TExDataProbe p(d);
  p.w_IPNo() = 3, p.w_LGrp() = 4, p.w_Lay() = 5, p.w_Col() = 6, p.w_Ltp() = 7, p.w_Wid() = 8, p.w_Attr() = 9;
  TExEntAttr made;
  p.MakeEntAttr(made);
  TExEntAttr copy;
  d.CopyEntAttr(copy, made);
  for (const TExEntAttr& a : {made, copy}) {
    EXPECT_EQ(a.IPNo, 3);
    EXPECT_EQ(a.LGrp, 4);
    EXPECT_EQ(a.Lay, 5);
    EXPECT_EQ(a.Col, 6);
    EXPECT_EQ(a.Ltp, 7);
    EXPECT_EQ(a.Wid, 8);
    EXPECT_EQ(a.Attr, 9);
  }
}

TEST(Store, StopExDataDropsOnlyWhatCameBefore) {
  TExData d;
  d.SendMem(u"hd");
  d.S_Comment(u"");
  d.StopExData();
  EXPECT_EQ(d.t_MemN, 0);
  d.S_Comment(u"note");
  d.SendMem(u"0 0 1 1");
  EXPECT_EQ(Lines(d), (std::vector<std::string>{"h#note", "0 0 1 1"}));
}

class SaveTempFile : public ::testing::Test {
 protected:
  TTempDir dir;
  std::filesystem::path file = dir / "JWC_TEMP.TXT";
  TExData d;
};

TEST_F(SaveTempFile, WritesHqForAnEmptyBuffer) {
  d.SaveTempFile(U16Path(file));
  EXPECT_EQ(ReadBytes(file), "hq\r\n");
  d.MojiCode = true;
  d.SaveTempFile(U16Path(file));
  EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBFhq\r\n");
}

TEST_F(SaveTempFile, WritesUtf8BehindAMarkWhenTheInputWasUtf8) {
  d.MojiCode = true;
  d.SendMem(u"hd");
  d.SendMem(U("ch 0 0 1 0 \"文字\""));
  d.SendMem(u"lc2");
  d.SaveTempFile(U16Path(file));
  EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBFhd\r\nch 0 0 1 0 \"\xE6\x96\x87\xE5\xAD\x97\"\r\nlc2\r\n");
  d.SaveTempFile(U16Path(file));  // the buffer stays after writing
  EXPECT_EQ(d.t_MemN, 3);
}

TEST_F(SaveTempFile, WritesTheJapaneseCodePageWithoutAMark) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  d.SendMem(U("ch 0 0 1 0 \"文字ｱ\""));
  d.SaveTempFile(U16Path(file));
  EXPECT_EQ(ReadBytes(file), "ch 0 0 1 0 \"\x95\xB6\x8E\x9A\xB1\"\r\n");
}

// The script file of these lines, each converted on its own with its CR LF
// (the code pages are stateless, so this is the whole text converted).
std::string ScriptBytes(const std::vector<std::u16string>& lines, bool utf8) {
  std::string bytes = utf8 ? "\xEF\xBB\xBF" : "";
  for (const std::u16string& line : lines) bytes += utf8 ? Utf16ToUtf8(line + u"\r\n") : TextToAnsi(line + u"\r\n");
  return bytes;
}

// The packed command buffer gives every line back unit for unit, and the
// written script has the bytes of those lines as texts converted at once;
// enough lines to fill several chunks and pieces.
TEST_F(SaveTempFile, LinesAndScriptAsWithOneStringPerLine) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(17);
  const std::u16string units = u"a1 .-\"\u00E9\u6587\uFF71\U0001F600\xD800\xDC00\xD83D\xDFFF\u07FF\u0800\uFFFF";
  for (const size_t count : {size_t{0}, size_t{1}, size_t{999}, size_t{1001}, size_t{30000}}) {
    for (const bool utf8 : {true, false}) {
      TExData store;
      store.MojiCode = utf8;
      std::vector<std::u16string> lines(count);
      for (std::u16string& line : lines) {
        for (int k = static_cast<int>(random() % (random() % 10 == 0 ? 600 : 20)); k > 0; --k)
          line += units[random() % units.size()];
        store.SendMem(line);
      }
      ASSERT_EQ(store.t_Mem.size(), (count + 999) / 1000 * 1000);
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(store.t_Mem[i], lines[i]) << i;
      EXPECT_EQ(store.t_Mem[count], u"");
      store.SaveTempFile(U16Path(file));
      if (count == 0) lines = {u"hq"};
      ASSERT_EQ(ReadBytes(file), ScriptBytes(lines, utf8)) << count << " lines, utf8 " << utf8;
    }
  }
}

// A line longer than a piece of the writer, or than a chunk of the buffer,
// goes whole into a piece and into a chunk of its own; the lines around it
// keep their places. So does a count of lines that differs from the lines
// written: the first ones go out, or empty lines follow them.
TEST_F(SaveTempFile, LongLinesAndCountsOtherThanTheLinesWritten) {
  const std::vector<std::u16string> lines = {u"a", std::u16string(100000, u'\u6587'), u"b",
                                             std::u16string(400000, u'\u5B57') + u"\xD800", u"c"};
  d.MojiCode = true;
  for (const std::u16string& line : lines) d.SendMem(line);
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(d.t_Mem[i], lines[i]) << i;
  for (const int32_t count : {5, 4, 1, 7, 70000}) {
    d.t_MemN = count;
    d.SaveTempFile(U16Path(file));
    std::vector<std::u16string> expected(lines.begin(), lines.begin() + std::min<int32_t>(count, 5));
    expected.resize(static_cast<size_t>(count));
    ASSERT_EQ(ReadBytes(file), ScriptBytes(expected, true)) << count << " lines";
  }
}

TEST_F(SaveTempFile, AFailedWriteLeavesNoFile) {
  std::filesystem::create_directory(file);  // a folder where the file should go
  d.SendMem(u"hd");
  d.SaveTempFile(U16Path(file));
  EXPECT_TRUE(std::filesystem::is_directory(file));

  // A write cut off half-way (the file-size limit stops it after 8 bytes)
  // must not leave the partial file for the host to read.
  const std::filesystem::path cut = dir / "cut.txt";
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &small);
  d.SendMem(u"0 0 100 100");
  d.SaveTempFile(U16Path(cut));
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(std::filesystem::exists(cut));
}

}  // namespace
