// What the store reads and writes back reads in again as the same entities:
// the reader and the writers speak one language. The writers' own choices
// (polyline runs, entity points, dropped geometry) are kept out of the
// fixtures, which the reader takes as they are.
#include <sstream>

#include "support.h"
#include "tools/StoreJson.h"

namespace {

// The order list and the entity arrays of a store as JSON members, by name.
std::vector<std::pair<std::string, std::string>> Entities(const TExData& data) {
  std::vector<std::pair<std::string, std::string>> entities;
  std::istringstream in(StoreJson(data));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("\"Ent", 0) != 0 || line.rfind("\"EntSunLine\"", 0) == 0) continue;
    if (line.back() == ',') line.pop_back();
    const size_t colon = line.find("\":");
    entities.emplace_back(line.substr(1, colon - 1), line.substr(colon + 2));
  }
  return entities;
}

class TRoundTripTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TRoundTripTest, ReEmittedSelectionReadsBackAsTheSameEntities) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");  // for the files without a byte-order mark
  TTempDir dir;
  const std::u16string script = U16Path(dir / "script.txt");
  TExData first;
  first.OpenTempFile(Utf8ToUtf16(GetParam()));
  ASSERT_GT(first.EntN, 3);
  first.S_Init();
  first.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  first.SaveTempFile(script);

  // The script carries entities and attributes; the drawing's own tables
  // (here the text styles that give a text its sizes and colour) stay with
  // the host, which reads the script in the same drawing.
  TExData second;
  second.Mojisyu = first.Mojisyu;
  second.OpenTempFile(script);
  EXPECT_EQ(second.MojiCode, first.MojiCode);
  const auto before = Entities(first), after = Entities(second);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TRoundTripTest,
                         ::testing::Values(Q512_FIXTURES "/roundtrip/every-kind.txt",
                                           Q512_FIXTURES "/../../samples/JWC_TEMP.TXT",
                                           Q512_FIXTURES "/../../samples/JWC_TEMP_CP932.TXT"));

}  // namespace
