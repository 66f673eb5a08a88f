// Micro-benchmarks of the routines that every record of a large selection
// passes through: number reading and writing, text decoding and line
// splitting, and the re-emission of a store into command lines.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "exchange/ExData.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"
#include "util/TextCodec.h"

namespace {

// Coordinates as a host writes them: up to three decimals.
std::vector<double> Coordinates() {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(-200000, 4000000);
  std::vector<double> values(4096);
  for (double& v : values) v = value(random) / 1000.0;
  return values;
}

void FloatStrCoordinate(benchmark::State& state) {
  const std::vector<double> values = Coordinates();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FloatStr(values[i++ % values.size()]));
}
BENCHMARK(FloatStrCoordinate);

void FloatStrArithmeticResult(benchmark::State& state) {
  // A rotated coordinate: 15 significant digits, the general path.
  std::vector<double> values = Coordinates();
  for (double& v : values) v *= 0.7071067811865476;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FloatStr(values[i++ % values.size()]));
}
BENCHMARK(FloatStrArithmeticResult);

void IntStrColour(benchmark::State& state) {
  int32_t v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(IntStr(v++ & 0xFFFFFF));
}
BENCHMARK(IntStrColour);

void StrToFloatZCoordinate(benchmark::State& state) {
  std::vector<std::u16string> texts;
  for (const double v : Coordinates()) texts.push_back(FloatStr(v));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(StrToFloatZ(texts[i++ % texts.size()]));
}
BENCHMARK(StrToFloatZCoordinate);

// The same on the bytes that the reader hands over for ASCII lines and the
// command lines are built from.
void StrToFloatZCoordinateBytes(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const double v : Coordinates()) {
    char bytes[kFloatCharsMax];
    texts.emplace_back(bytes, FloatChars(v, bytes));
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(StrToFloatZ(texts[i++ % texts.size()]));
}
BENCHMARK(StrToFloatZCoordinateBytes);

void FloatCharsCoordinate(benchmark::State& state) {
  const std::vector<double> values = Coordinates();
  char bytes[kFloatCharsMax];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatChars(values[i++ % values.size()], bytes));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FloatCharsCoordinate);

// The same coordinates as other writers spell them: a trailing zero, an
// exponent, or the 17 digits of the exact double (the canonical text again
// only for the few coordinates that a double holds exactly), to set the
// general number path beside the short one above.
std::u16string OtherSpelling(double v, int kind) {
  std::u16string text = FloatStr(v);
  if (kind == 0) return text + (text.find(u'.') == std::u16string::npos ? u".0" : u"0");
  if (kind == 1) return text + u"E0";
  char digits[32];
  const std::to_chars_result result =
      std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 17);
  return std::u16string(digits, result.ptr);
}

void StrToFloatZNonCanonical(benchmark::State& state) {
  std::vector<std::u16string> texts;
  for (const double v : Coordinates()) texts.push_back(OtherSpelling(v, static_cast<int>(texts.size() % 3)));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(StrToFloatZ(texts[i++ % texts.size()]));
}
BENCHMARK(StrToFloatZNonCanonical);

void StrToIntZColour(benchmark::State& state) {
  const std::u16string text = u"16777215";
  for (auto _ : state) benchmark::DoNotOptimize(StrToIntZ(text));
}
BENCHMARK(StrToIntZColour);

// A selection as UTF-8 bytes: lines, texts with Japanese, attribute records.
std::string SelectionBytes(int entities) {
  std::string bytes =
      "\xEF\xBB\xBF"
      "hk 0\r\nlc1\r\n";
  for (int i = 0; i < entities; ++i) {
    if (i % 5 == 0)
      bytes += "ch " + std::to_string(i) + ".5 20.25 3.5 0 \"\xE9\x80\x9A\xE3\x82\x8A\xE8\x8A\xAF X1\r\n";
    else
      bytes += std::to_string(i) + ".125 -84.973 2615.964 3638.641\r\n";
    if (i % 7 == 0) bytes += "lc" + std::to_string(i % 9 + 1) + "\r\n";
  }
  return bytes;
}

void Utf8LinesDecoded(benchmark::State& state) {
  const std::string bytes = SelectionBytes(10000);
  std::u16string line;
  for (auto _ : state) {
    size_t start = 3;
    while (start < bytes.size()) {
      const size_t end = bytes.find('\r', start);
      line.clear();
      AppendUtf8AsUtf16(line, std::string_view(bytes).substr(start, end - start));
      benchmark::DoNotOptimize(line.data());
      start = end + 2;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Utf8LinesDecoded);

void SplitTextLinesWhole(benchmark::State& state) {
  const std::u16string text = Utf8ToUtf16(SelectionBytes(10000));
  for (auto _ : state) benchmark::DoNotOptimize(SplitTextLines(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(SplitTextLinesWhole);

// A file of the selection in a temporary folder, removed at the end.
class TSelectionFile {
 public:
  explicit TSelectionFile(int entities) {
    path_ = std::filesystem::temp_directory_path() / ("q512-micro-" + std::to_string(entities) + ".txt");
    WriteFileBytes(Utf8ToUtf16(path_.string()), SelectionBytes(entities));
  }
  ~TSelectionFile() { std::filesystem::remove(path_); }
  std::u16string Path() const { return Utf8ToUtf16(path_.string()); }
  size_t Size() const { return std::filesystem::file_size(path_); }

 private:
  std::filesystem::path path_;
};

void ReadSelection(benchmark::State& state) {
  const TSelectionFile file(10000);
  for (auto _ : state) {
    TExData store;
    store.OpenTempFile(file.Path());
    benchmark::DoNotOptimize(store.EntN);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Size()));
}
BENCHMARK(ReadSelection);

void ReemitSelection(benchmark::State& state) {
  const TSelectionFile file(10000);
  TExData store;
  store.OpenTempFile(file.Path());
  for (auto _ : state) {
    store.StopExData();
    store.S_Init();
    store.SendMem(u"hd");
    store.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
    benchmark::DoNotOptimize(store.t_MemN);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * store.EntN));
}
BENCHMARK(ReemitSelection);

void SaveSelection(benchmark::State& state) {
  const TSelectionFile file(10000);
  TExData store;
  store.OpenTempFile(file.Path());
  store.S_Init();
  store.SendMem(u"hd");
  store.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  const std::u16string out = Utf8ToUtf16((std::filesystem::temp_directory_path() / "q512-micro-out.txt").string());
  for (auto _ : state) store.SaveTempFile(out);
  RemoveFile(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Size()));
}
BENCHMARK(SaveSelection);

}  // namespace

BENCHMARK_MAIN();
