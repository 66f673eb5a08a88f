// The command buffer: lines rewritten and dropped against one string per
// line, and at the ends of its chunks a line that fits behind the last line
// with its end to the byte, one that misses by a byte, for every way a line
// reaches the buffer.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "exchange/MemBuffer.h"
#include "exchange/PackedLines.h"
#include "exchange/ScriptLine.h"
#include "support.h"
#include "util/MyFunc.h"

namespace {

constexpr size_t kChunk = TExMemBuffer::kChunkBytes;

// A way a line reaches the command buffer, and the free bytes it asks for
// behind the last line (besides the line end) before it writes there: the
// line's own bytes, or the most its counts may need.
struct TWay {
  const char* name;
  std::function<void(TExData&)> send;
  std::function<size_t(size_t bytes)> room;
};

const std::u16string kWide(40, u'\u6587');  // three bytes a unit, as many as SetLine makes room for
const std::u16string kAscii = u"0 0 100.5 -7 abc";

size_t Exact(size_t bytes) { return bytes; }

// Every line is begun with room for the most its counts may need
// (TScriptLine::RoomFor), SendMem's with three bytes a unit.
const TWay kWays[] = {
    {"SendMem, three bytes a unit", [](TExData& d) { d.SendMem(kWide); }, Exact},
    {"SendMem, one byte a unit", [](TExData& d) { d.SendMem(kAscii); },
     [](size_t) { return kPackedUnitBytes * kAscii.size(); }},
    {"a text behind its code", [](TExData& d) { d.S_Comment(kWide + u"\r\nx"); },
     [](size_t) { return TScriptLine::RoomFor("h#", 0, kWide.size() + 3); }},
    {"reals", [](TExData& d) { d.S_Line(-1234567.125, 0.0625, 98765.4321, -1e-7); },
     [](size_t) { return TScriptLine::RoomFor("", 4, 0); }},
    {"reals and a text", [](TExData& d) { d.S_Text(0, -1.5, 2.25, 1, 0, kWide); },
     [](size_t) { return TScriptLine::RoomFor("ch", 4, kWide.size()); }},
    {"an integer",
     [](TExData& d) {
       d.S_Init();
       d.S_Col(std::numeric_limits<int32_t>::min(), 0);
     },
     [](size_t) { return TScriptLine::RoomFor("lc", 1, 0); }},
    {"hexadecimal",
     [](TExData& d) {
       d.S_Init();
       d.S_LGrp(-1);
     },
     [](size_t) { return TScriptLine::RoomFor("lg", 1, 0); }},
};

// The lines sent, packed. Every line of these tests is well-formed UTF-8
// packed, so the file holds the same bytes.
using TModel = std::vector<std::string>;

// Appends lines of `bytes` bytes with their end, each of its own ASCII text
// (its number, then letters), sent as they are built: bytes that land one
// line off show.
void SendFiller(TExData& d, TModel& model, size_t bytes) {
  static const std::string kLetters = [] {
    std::string letters(26 + kChunk, ' ');
    for (size_t k = 0; k < letters.size(); ++k) letters[k] = static_cast<char>('a' + k % 26);
    return letters;
  }();
  std::string line = std::to_string(model.size()) + ":";
  if (line.size() + 1 < bytes) line += std::string_view(kLetters).substr(model.size() % 26, bytes - 1 - line.size());
  line.resize(bytes - 1);
  TScriptLine(d, line).Send();
  model.push_back(std::move(line));
}

// Fills a last chunk that is empty so that it holds `used` bytes: a short
// line for the rest, then lines of 100 bytes.
void Fill(TExData& d, TModel& model, size_t used) {
  if (used % 100 != 0) SendFiller(d, model, used % 100);
  for (size_t k = used / 100; k > 0; --k) SendFiller(d, model, 100);
}

// The bytes of lines in each chunk, as the file writer's pieces see them
// when a piece may be as long as it likes: it then takes the rest of a chunk.
std::vector<size_t> ChunkBytes(const TExMemBuffer& buffer) {
  TExMemBuffer::TPieces pieces(buffer, buffer.Lines());
  std::vector<size_t> chunks;
  for (std::string_view piece; !(piece = pieces.Next(std::numeric_limits<size_t>::max())).empty();)
    chunks.push_back(piece.size());
  return chunks;
}

// For every way and every count of free bytes around the line's size and
// around the room it asks for: a chunk filled to leave that many free bytes,
// the line, a line that takes a whole chunk, then a later chunk filled the
// same way, the line again and one more. Every line must read back as sent
// and the file must hold exactly those lines: an overrun inside a chunk
// shows only in the bytes.
TEST(CommandBuffer, LinesAtTheEndOfAChunkReadBackAndGoOutExactly) {
  TTempDir dir;
  const std::filesystem::path file = dir / "JWC_TEMP.TXT";
  for (const TWay& way : kWays) {
    TExData fresh;
    way.send(fresh);
    ASSERT_EQ(fresh.t_MemN, 1) << way.name;
    const std::string line(fresh.t_Mem.Packed(0));
    const size_t bytes = line.size();
    const size_t room = way.room(bytes);
    ASSERT_GE(room, bytes) << way.name;
    std::set<size_t> frees;
    for (const size_t around : {bytes, room})
      for (size_t f = around - 1; f <= around + 2; ++f) frees.insert(f);
    for (const size_t free : frees) {
      SCOPED_TRACE(std::string(way.name) + ", " + std::to_string(bytes) + " bytes, " + std::to_string(free) +
                   " free");
      TExData d;
      d.MojiCode = true;
      TModel model;
      for (int round = 0; round < 2; ++round) {
        Fill(d, model, kChunk - free);
        ASSERT_EQ(ChunkBytes(d.t_Mem).back(), kChunk - free) << "round " << round;
        way.send(d);
        model.push_back(line);
        if (round == 0) SendFiller(d, model, kChunk);  // a chunk of its own, to the last byte
      }
      d.SendMem(u"end");
      model.push_back("end");

      ASSERT_EQ(d.t_MemN, static_cast<int32_t>(model.size()));
      ASSERT_EQ(d.t_Mem.Lines(), model.size());
      for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(d.t_Mem.Packed(i), model[i]) << "line " << i;
      // No line runs past its chunk: each holds at most its bytes.
      for (const size_t chunk : ChunkBytes(d.t_Mem)) EXPECT_LE(chunk, kChunk);
      d.SaveTempFile(U16Path(file));
      std::string expected = kBom;
      for (const std::string& m : model) expected += m + "\r\n";
      std::ifstream written(file, std::ios::binary);
      std::string bytesWritten(std::filesystem::file_size(file), '\0');
      written.read(bytesWritten.data(), static_cast<std::streamsize>(bytesWritten.size()));
      ASSERT_EQ(bytesWritten, expected);
    }
  }
}

// Writes lines into the three buffers, and checks them, for the test below.
void RewriteAsTheModel(std::mt19937& random, std::u16string_view units, TExMemBuffer& buffer,
                       TExMemBuffer& packedBuffer, TExMemBuffer& roomyBuffer) {
  std::vector<std::u16string> model;
  size_t modelLength = 0;  // the length rule, by division
  for (int step = 0; step < 60000; ++step) {
    size_t index = model.size();
    if (random() % 500 == 0 && !model.empty()) index -= std::min<size_t>(model.size(), 1 + random() % 9000);
    if (random() % 700 == 0) index += random() % 3;
    std::u16string line;
    for (int k = static_cast<int>(random() % (random() % 50 == 0 ? 400 : 30)); k > 0; --k)
      line += units[random() % units.size()];
    buffer.EndLine(PackText(line, buffer.BeginLine(index, kPackedUnitBytes * line.size())));
    std::string packed;
    AppendPackedLine(packed, line);
    packed.pop_back();  // its line end
    packedBuffer.EndLine(std::copy(packed.begin(), packed.end(), packedBuffer.BeginLine(index, packed.size())));
    const size_t extra = random() % 3 == 0 ? random() % 5000 : 0;
    roomyBuffer.EndLine(std::copy(packed.begin(), packed.end(), roomyBuffer.BeginLine(index, packed.size() + extra)));
    model.resize(index);
    model.push_back(line);
    if (index % 1000 == 0) modelLength = index + 1000;
    modelLength = std::max(modelLength, index + 1);
    ASSERT_EQ(buffer.size(), modelLength) << step;
    ASSERT_EQ(packedBuffer.size(), buffer.size()) << step;
    ASSERT_EQ(roomyBuffer.size(), buffer.size()) << step;
  }
  ASSERT_EQ(buffer.Lines(), model.size());
  ASSERT_EQ(packedBuffer.Lines(), model.size());
  ASSERT_EQ(roomyBuffer.Lines(), model.size());
  const std::string lineEnd = buffer.EndsLinesAsFile() ? "\r\n" : std::string(1, TExMemBuffer::kLineEnd);
  std::string lines;
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(buffer[i], model[i]) << i;
    ASSERT_EQ(packedBuffer.Packed(i), buffer.Packed(i)) << i;
    ASSERT_EQ(roomyBuffer.Packed(i), buffer.Packed(i)) << i;
    lines += std::string(buffer.Packed(i)) + lineEnd;
  }
  for (const TExMemBuffer* b : {&buffer, &packedBuffer, &roomyBuffer}) {
    TExMemBuffer::TPieces pieces(*b, b->Lines());
    std::string inPieces;
    for (std::string_view piece; !(piece = pieces.Next(5000)).empty();) {
      ASSERT_TRUE(piece.ends_with(lineEnd));
      inPieces += piece;
    }
    ASSERT_EQ(inPieces, lines);
  }
}

// Lines written one after another with now and then a step back that rewrites
// an earlier line and drops the rest, across the chunks of bytes and the marks
// of line starts, against one string per line: packed in place with room for
// the worst case, as SendMem writes them, and (now and then with a gap before
// them) copied packed into a second buffer with room for exactly their bytes
// and into a third with room for far more, so that the lines break across
// chunks at other places: the three must hold the same bytes and have the
// same length, and their pieces must be the lines, each with its line end.
// Both with the packed line end and with CR LF, as the lines of a file.
TEST(CommandBuffer, RewritesAsWithOneStringPerLine) {
  for (const bool fileLines : {false, true}) {
    SCOPED_TRACE(fileLines ? "CR LF" : "packed line ends");
    std::mt19937 random(29);
    const std::u16string units = u"0123456789 .-abcdefgh\u6587\U0001F600\xD800\xDC00";
    TExMemBuffer buffer, packedBuffer, roomyBuffer;
    for (TExMemBuffer* b : {&buffer, &packedBuffer, &roomyBuffer}) {
      // The line end is chosen with a sink, and stays without one.
      b->SetSink([](std::string_view) {}, fileLines);
      b->SetSink(nullptr);
      ASSERT_EQ(b->EndsLinesAsFile(), fileLines);
    }
    RewriteAsTheModel(random, units, buffer, packedBuffer, roomyBuffer);
  }
}

// A buffer streamed into `handed`, its lines ending with CR LF, and the
// lines it should hold: each line written goes into the model as well.
struct TStreamedBuffer {
  TStreamedBuffer() {
    buffer.SetSink([this](std::string_view bytes) { handed.append(bytes); }, true);
  }
  TStreamedBuffer(const TStreamedBuffer&) = delete;
  TStreamedBuffer& operator=(const TStreamedBuffer&) = delete;

  void Write(size_t index, const std::string& line) {
    char* const first = buffer.BeginLine(index, line.size());
    std::copy(line.begin(), line.end(), first);
    buffer.EndLine(first + line.size());
    model.resize(index);
    model.push_back(line);
  }
  // The lines not handed over read back as the model's.
  void ReadsBack() const {
    ASSERT_EQ(buffer.Lines(), model.size());
    for (size_t i = buffer.Handed(); i < model.size(); ++i) ASSERT_EQ(buffer.Packed(i), model[i]) << i;
  }
  // What was handed over and what is left are the lines, each with its CR LF.
  void HoldsTheModel() {
    std::string expected;
    for (const std::string& line : model) expected += line + "\r\n";
    TExMemBuffer::TPieces rest(buffer, buffer.Lines());
    for (std::string_view piece; !(piece = rest.Next(kChunk)).empty();) handed.append(piece);
    EXPECT_EQ(handed, expected);
  }

  std::string handed;
  TExMemBuffer buffer;
  TModel model;
};

// Streamed, the buffer hands its full chunks over and drops what it kept to
// find their lines: the lines not handed over still read back, one of them
// is rewritten with those after it dropped, more follow, and what was handed
// over and what is left are the lines, each with its CR LF.
TEST(CommandBuffer, StreamedLinesReadBackAndRewriteAfterChunksAreHandedOver) {
  TStreamedBuffer streamed;
  const TExMemBuffer& buffer = streamed.buffer;
  for (size_t i = 0; i < 20000; ++i) streamed.Write(i, "line " + std::to_string(i) + std::string(i % 50, 'x'));
  ASSERT_GT(buffer.Handed(), 10000u);
  streamed.ReadsBack();
  // Not on a multiple of the marks' step, nor the first line kept.
  const size_t rewritten = buffer.Handed() + 70;
  ASSERT_LT(rewritten, buffer.Lines());
  streamed.Write(rewritten, "rewritten");
  streamed.ReadsBack();
  for (size_t i = rewritten + 1; i < 30000; ++i)
    streamed.Write(i, "more " + std::to_string(i) + std::string(i % 70, 'y'));
  streamed.ReadsBack();
  streamed.HoldsTheModel();
}

// The first line kept after a hand-over starts its chunk: rewritten, it goes
// into a new chunk, not behind the last line handed over, whose chunk has
// given its storage up, however much room it had left.
TEST(CommandBuffer, TheFirstLineKeptRewrittenAfterAHandOver) {
  TStreamedBuffer streamed;
  const TExMemBuffer& buffer = streamed.buffer;
  for (size_t i = 0; buffer.Handed() == 0; ++i)
    streamed.Write(i, "line " + std::to_string(i) + std::string(i % 50, 'x'));
  ASSERT_LE(streamed.handed.size() + 3, TExMemBuffer::kChunkBytes)
      << "the chunk handed over has room for the line below";
  streamed.Write(buffer.Handed(), "x");
  streamed.Write(buffer.Lines(), "after it");
  streamed.ReadsBack();
  streamed.HoldsTheModel();
}

}  // namespace
