// The answer streamed into its new file while the command buffer fills: the
// file is byte for byte the one written from the whole buffer, an Esc in the
// middle included; a write that fails at any step leaves the old file or the
// whole answer and no new file beside it; and the buffer holds a chunk or two
// however long the answer. Free of POSIX, so that the Windows build runs it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "WriteFaults.h"
#include "exchange/ExData.h"
#include "platform/Platform.h"

namespace {

const std::string kExchange = "JWC_TEMP.TXT";

// A text of random characters: ASCII, Latin-1 (in the ANSI code page), kana
// (not in it), a surrogate pair and now and then a lone surrogate.
std::u16string RandomText(std::mt19937& random, size_t most) {
  std::u16string text;
  const size_t length = random() % (most + 1);
  while (text.size() < length) {
    switch (random() % 8) {
      case 0:
        text += static_cast<char16_t>(0xE0 + random() % 0x1F);
        break;
      case 1:
        text += static_cast<char16_t>(0x30A1 + random() % 0x50);
        break;
      case 2:
        text += u"\U0001F600";
        break;
      case 3:
        if (random() % 16 == 0) text += static_cast<char16_t>(0xD800 + random() % 0x800);
        break;
      default:
        text += static_cast<char16_t>(u' ' + random() % 95);
    }
  }
  return text;
}

// A generated selection of `entities` lines, circles and texts with their
// attributes, the same for the same seed.
void FillSelection(TExData& store, uint32_t seed, int entities) {
  std::mt19937 random(seed);
  const auto coordinate = [&] { return static_cast<double>(static_cast<int>(random() % 200000) - 100000) / 8.0; };
  for (int i = 0; i < entities; ++i) {
    if (random() % 5 == 0) store.A_Col(static_cast<int32_t>(1 + random() % 9), 0);
    if (random() % 7 == 0) store.A_Lay(static_cast<int32_t>(random() % 16));
    switch (random() % 3) {
      case 0:
        store.A_Line(coordinate(), coordinate(), coordinate(), coordinate());
        break;
      case 1:
        store.A_Circle(coordinate(), coordinate(), 1.0 + random() % 500);
        break;
      default:
        store.A_Text(1, coordinate(), coordinate(), 1.0, 0.0, RandomText(random, 40));
    }
  }
}

// The answer of a store filled from `seed`: "hd", the selection re-emitted,
// then a few lines of the caller's own, one of them longer than a chunk.
void Answer(TExData& store, uint32_t seed, bool longLine) {
  store.S_Init();
  store.SendMem(u"hd");
  store.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  std::mt19937 random(seed + 1);
  for (int i = 0; i < 20; ++i) store.SendMem(u"h#" + RandomText(random, 60));
  if (longLine) store.SendMem(std::u16string(TExMemBuffer::kChunkBytes / 2, u'\u30A2'));
}

// The Esc key held at one poll of the re-emission (0: never).
// Records how many lines the buffer had streamed by then.
int gEscAtPoll = 0;
int gPolls = 0;
const TExData* gEscStore = nullptr;
size_t gHandedAtEsc = 0;
bool EscAtPoll() {
  if (++gPolls != gEscAtPoll) return false;
  gHandedAtEsc = gEscStore->t_Mem.Handed();
  return true;
}

class TEscAt {
 public:
  TEscAt(const TExData& store, int poll) {
    gEscAtPoll = poll;
    gPolls = 0;
    gEscStore = &store;
    gHandedAtEsc = 0;
    SetEscProbe(EscAtPoll);
  }
  ~TEscAt() { SetEscProbe(nullptr); }
  TEscAt(const TEscAt&) = delete;
  TEscAt& operator=(const TEscAt&) = delete;
};

struct TRun {
  std::optional<std::string> file;
  bool saved = false;
  std::vector<std::string> others;
  size_t handedAtEsc = 0;
};

// Fills a store, answers and saves over an old file, streaming or not.
TRun SaveAnswer(bool stream, uint32_t seed, int entities, bool utf8, int escAtPoll, bool longLine) {
  const TFolder folder;
  Put(folder / kExchange, "old\r\n");
  TRun run;
  {
    TExData store;
    store.MojiCode = utf8;
    FillSelection(store, seed, entities);
    const TEscAt esc(store, escAtPoll);
    if (stream) store.StreamTempFile((folder / kExchange).u16string());
    Answer(store, seed, longLine);
    run.saved = store.SaveTempFile((folder / kExchange).u16string());
    run.handedAtEsc = gHandedAtEsc;
  }
  run.file = Contents(folder / kExchange);
  run.others = folder.Others(kExchange);
  return run;
}

TEST(StreamedAnswer, IsByteForByteTheAnswerWrittenWhole) {
  struct TCase {
    const char* name;
    int entities;
    int escAtPoll;
    bool longLine;
  };
  // About 35 bytes a line: a chunk holds some 3 700 lines, and Esc is polled
  // every 100 entities.
  const TCase cases[] = {
      {"no entities", 0, 0, false},
      {"within one chunk", 1500, 0, false},
      {"a few chunks", 12000, 0, false},
      {"many chunks and a line longer than a chunk", 60000, 0, true},
      {"Esc after some chunks streamed", 30000, 200, false},
      {"Esc at the first poll", 12000, 1, true},
      {"Esc at the last poll", 12000, 120, false},
  };
  for (const TCase& c : cases) {
    for (const bool utf8 : {true, false}) {
      for (const uint32_t seed : {1u, 7u}) {
        SCOPED_TRACE(std::string(c.name) + (utf8 ? ", UTF-8" : ", ANSI") + ", seed " + std::to_string(seed));
        const TRun whole = SaveAnswer(false, seed, c.entities, utf8, c.escAtPoll, c.longLine);
        const TRun streamed = SaveAnswer(true, seed, c.entities, utf8, c.escAtPoll, c.longLine);
        ASSERT_TRUE(whole.saved);
        EXPECT_TRUE(streamed.saved);
        ASSERT_TRUE(streamed.file.has_value());
        if (c.escAtPoll == 0) {
          EXPECT_GT(whole.file->size(), static_cast<size_t>(c.entities) * 8);
        } else if (c.escAtPoll > 1) {
          EXPECT_GT(streamed.handedAtEsc, 0u);  // the file had to start again
        }
        EXPECT_TRUE(*streamed.file == *whole.file) << "sizes " << streamed.file->size() << ", " << whole.file->size();
        EXPECT_EQ(streamed.others, std::vector<std::string>{});
      }
    }
  }
}

// Streaming begun once the buffer holds lines keeps them as they were made
// and converts them on the way out, while an empty buffer takes its lines as
// the file holds them: either way the file is the answer written whole.
TEST(StreamedAnswer, BegunAfterTheFirstLinesIsTheAnswerWrittenWhole) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ANSI");
    std::optional<std::string> files[2];
    for (const bool stream : {false, true}) {
      const TFolder folder;
      TExData store;
      store.MojiCode = utf8;
      FillSelection(store, 3, 20000);
      store.SendMem(u"h#\xD800 a lone surrogate, \u30A2");
      if (stream) store.StreamTempFile((folder / kExchange).u16string());
      Answer(store, 3, true);
      if (stream) EXPECT_GT(store.t_Mem.Handed(), 0u);
      EXPECT_TRUE(store.SaveTempFile((folder / kExchange).u16string()));
      files[stream] = Contents(folder / kExchange);
    }
    ASSERT_TRUE(files[0].has_value() && files[1].has_value());
    EXPECT_GT(files[0]->size(), 200000u);
    EXPECT_TRUE(*files[0] == *files[1]) << "sizes " << files[0]->size() << ", " << files[1]->size();
  }
}

// A line of the caller's own that holds an LF, against the rule, goes out
// as it stands and leaves the lines after it in the file, streamed as whole,
// although streamed lines end with CR LF.
TEST(StreamedAnswer, ALineHoldingALineFeedLeavesTheRestInTheFile) {
  std::optional<std::string> files[2];
  for (const bool stream : {false, true}) {
    const TFolder folder;
    TExData store;
    store.MojiCode = true;
    if (stream) store.StreamTempFile((folder / kExchange).u16string());
    for (int i = 0; i < 3; ++i) store.SendMem(u"h# one\ntwo");
    store.SendMem(u"h# last");
    EXPECT_TRUE(store.SaveTempFile((folder / kExchange).u16string()));
    files[stream] = Contents(folder / kExchange);
  }
  ASSERT_TRUE(files[0].has_value() && files[1].has_value());
  EXPECT_EQ(*files[0], "\xEF\xBB\xBFh# one\ntwo\r\nh# one\ntwo\r\nh# one\ntwo\r\nh# last\r\n");
  EXPECT_EQ(*files[1], *files[0]);
}

// Each step of a streamed write failing in turn, in a chunk streamed while the
// buffer fills, in the rest written at the save, and after an Esc has made the
// file start again: the old file, the whole answer, or where it had to be
// written in place and broke off, "hq"; never a new file left beside it.
TEST(StreamedAnswer, EachStepFailingLeavesTheOldFileOrTheWholeAnswer) {
  constexpr int kEntities = 9000;  // some three chunks
  const std::string old = "old\r\n";
  std::string answer, afterEsc;
  {
    const TRun plain = SaveAnswer(false, 3, kEntities, true, 0, false);
    const TRun esc = SaveAnswer(false, 3, kEntities, true, 50, false);
    ASSERT_TRUE(plain.saved && esc.saved);
    answer = *plain.file;
    afterEsc = *esc.file;
  }
  const uint64_t inFirstChunk = 1000, inTheRest = answer.size() - 100;
  ASSERT_GT(answer.size(), 2 * TExMemBuffer::kChunkBytes);
  ASSERT_GT(afterEsc.size(), 1000u);
  using S = TWriteStep;
  const struct TCase {
    const char* name;
    int escAtPoll;
    std::vector<TFault> faults;
    bool saved;
    const char* left;  // "old", "hq" or "answer"
  } cases[] = {
      {"no fault", 0, {}, true, "answer"},
      {"the new file", 0, {{S::NewFile}}, true, "answer"},  // refused: in place
      {"the first byte", 0, {{S::Bytes, 0}}, false, "old"},
      {"a byte of a chunk streamed", 0, {{S::Bytes, inFirstChunk}}, false, "old"},
      {"a byte written at the save", 0, {{S::Bytes, inTheRest}}, false, "old"},
      {"the flush", 0, {{S::Flush}}, false, "old"},
      {"the replace refused", 0, {{S::Replace, 0, 0}}, true, "answer"},
      {"the replace refused, then the copy mid-way",
       0,
       {{S::Replace, 0, 0}, {S::Bytes, inFirstChunk, 2}},
       false,
       "hq"},
      {"in place, mid-way", 0, {{S::NewFile, 0, 0}, {S::Bytes, inFirstChunk}}, false, "hq"},
      {"Esc, then a byte after the start again", 50, {{S::Bytes, 100, 2}}, false, "old"},
      {"Esc, then the flush", 50, {{S::Flush}}, false, "old"},
      {"Esc, in place", 50, {{S::NewFile, 0, 0}}, true, "answer"},
      // In place nothing is written before the answer is whole: the first
      // write of byte 100 is the one after the start again.
      {"Esc, in place, then a byte after the start again", 50, {{S::NewFile, 0, 0}, {S::Bytes, 100}}, false, "hq"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TFolder folder;
    Put(folder / kExchange, old);
    bool saved;
    {
      TExData store;
      store.MojiCode = true;
      FillSelection(store, 3, kEntities);
      const TEscAt esc(store, c.escAtPoll);
      const TFaults faults(c.faults);
      store.StreamTempFile((folder / kExchange).u16string());
      Answer(store, 3, false);
      saved = store.SaveTempFile((folder / kExchange).u16string());
      if (c.escAtPoll > 0) {
        EXPECT_GT(gHandedAtEsc, 0u);
      }
    }
    EXPECT_EQ(saved, c.saved);
    const std::string left = c.left;
    const std::string& whole = c.escAtPoll > 0 ? afterEsc : answer;
    const std::optional<std::string> file = Contents(folder / kExchange);
    EXPECT_TRUE(file == (left == "old"  ? old
                         : left == "hq" ? "\xEF\xBB\xBFhq\r\n"
                                        : whole))
        << "size " << (file ? file->size() : 0);
    EXPECT_EQ(folder.Others(kExchange), std::vector<std::string>{});
  }
}

// StreamTempFile asked again for the same file, before the answer or after
// part of it was written out: the answer still goes whole into the file,
// byte for byte the one written without streaming, and no new file stays.
TEST(StreamedAnswer, AskedAgainItStillSavesTheWholeAnswer) {
  constexpr int kEntities = 9000;
  std::string whole;
  {
    const TFolder folder;
    TExData store;
    FillSelection(store, 7, kEntities);
    Answer(store, 7, false);
    ASSERT_TRUE(store.SaveTempFile((folder / kExchange).u16string()));
    whole = *Contents(folder / kExchange);
  }
  for (const bool afterPart : {false, true}) {
    SCOPED_TRACE(afterPart ? "after part of the answer" : "before the answer");
    const TFolder folder;
    Put(folder / kExchange, "old\r\n");
    const std::u16string path = (folder / kExchange).u16string();
    TExData store;
    FillSelection(store, 7, kEntities);
    store.StreamTempFile(path);
    if (!afterPart) store.StreamTempFile(path);
    Answer(store, 7, false);
    if (afterPart) {
      ASSERT_GT(store.t_Mem.Handed(), 0u);
      store.StreamTempFile(path);
    }
    EXPECT_TRUE(store.SaveTempFile(path));
    EXPECT_EQ(Contents(folder / kExchange), whole);
    EXPECT_EQ(folder.Others(kExchange), std::vector<std::string>{});
  }
}

// A store that streams and goes before it saves (the run ends some other way)
// takes its new file with it: the old file stays.
TEST(StreamedAnswer, AStoreGoneBeforeItSavesLeavesTheOldFile) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "through a new file");
    const TFolder folder;
    Put(folder / kExchange, "old\r\n");
    {
      const TFaults faults(inPlace ? std::vector<TFault>{{TWriteStep::NewFile, 0, 0}} : std::vector<TFault>{});
      TExData store;
      FillSelection(store, 5, 9000);
      store.StreamTempFile((folder / kExchange).u16string());
      Answer(store, 5, false);
      ASSERT_GT(store.t_Mem.Handed(), 0u);
      if (!inPlace) {
        EXPECT_EQ(folder.Others(kExchange).size(), 1u);  // the new file, being written
      }
    }
    if (!inPlace) {
      EXPECT_EQ(Contents(folder / kExchange), "old\r\n");
    }
    EXPECT_EQ(folder.Others(kExchange), std::vector<std::string>{});
  }
}

// Streamed, the buffer holds no more than a chunk or two of a long answer;
// the lines not yet written out read as ever, those written out as empty.
// Without streaming it holds every line.
TEST(StreamedAnswer, TheBufferKeepsOnlyTheLastChunks) {
  constexpr int kEntities = 60000;
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "streamed" : "whole");
    const TFolder folder;
    TExData store;
    store.MojiCode = true;
    FillSelection(store, 9, kEntities);
    if (stream) store.StreamTempFile((folder / kExchange).u16string());
    Answer(store, 9, false);
    const TExMemBuffer& mem = store.t_Mem;
    const size_t last = mem.Lines() - 1;
    EXPECT_EQ(store.t_Mem[last].substr(0, 2), u"h#");
    if (stream) {
      EXPECT_LE(mem.StorageBytes(), 2 * TExMemBuffer::kChunkBytes);
      EXPECT_GT(mem.Handed(), last / 2);
      EXPECT_EQ(store.t_Mem[0], u"");
    } else {
      EXPECT_GE(mem.StorageBytes(), 10 * TExMemBuffer::kChunkBytes);
      EXPECT_EQ(mem.Handed(), 0u);
      EXPECT_EQ(store.t_Mem[0], u"hd");
    }
    EXPECT_TRUE(store.SaveTempFile((folder / kExchange).u16string()));
  }
}

}  // namespace
