// A transform written on the exchange layer alone: it moves every selected
// text across its direction, away from the side its characters stand on, by
// twice its character height, and leaves a mark where the text stood. The
// whole selection goes back to the host with the texts moved and the marks
// added; lines the host sent as polylines go back as polylines.
//
//   move_texts [exchange file]
//
// The host puts the exchange file JWC_TEMP.TXT beside the program, so that is
// the file without an argument; an argument names another one.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "exchange/ExData.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

// The mark left at a text's old reference point: the mark that the store
// gives any unknown code, at scale 1.
constexpr int32_t kMarkCode = -3;
constexpr double kMarkScale = 1;

std::u16string BesideProgram(const std::u16string& name) {
  const std::u16string program = ProgramPath();
  const size_t slash = program.find_last_of(u"/\\");
  return (slash == std::u16string::npos ? std::u16string() : program.substr(0, slash + 1)) + name;
}

// Moves one text and marks where it stood. Its direction (x2, y2) gives the
// side: the characters stand to its left, so the text moves to its right.
// A text without a direction stays where it is, unmarked (the host would not
// get it back anyway: a text with a null direction is never written).
void MoveText(TExData& store, TExEntText& text) {
  const double dirLength = std::hypot(text.x2, text.y2);
  if (dirLength == 0) return;
  const double ux = text.x2 / dirLength, uy = text.y2 / dirLength;
  const double distance = 2 * text.mh;

  // The mark takes the text's layer group and layer, and the text's colour
  // as its point colour; the angle of a mark is in degrees, here the text's.
  TExEntAttr mark = text.att;
  mark.IPNo = 0;
  mark.Attr = 0;
  const double angle = std::atan2(uy, ux) * 180 / std::numbers::pi;
  store.A_Mark(mark, text.x1, text.y1, kMarkScale, angle, kMarkCode);

  // The record itself changes: the answer writes what the store holds.
  text.x1 += distance * uy;
  text.y1 -= distance * ux;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::u16string> params = CommandLineParams(argc, argv);
  const std::u16string file = !params.empty() ? params[0] : BesideProgram(kExchangeFile);
  // Numbers are written with the decimal separator of the user's settings.
  SetDecimalSeparator(UserDecimalSeparator());

  TExData store;
  store.OpenTempFile(file);
  // Without a text there is nothing to move: "hq" leaves the selection to the
  // host as it was.
  if (store.EntTextN == 0) {
    store.SaveTempFile(file);
    return 0;
  }

  // Only marks are appended, so the texts stay where they are in their array
  // and `text` may be a reference into it.
  for (int32_t i = 0; i < store.EntTextN; ++i) MoveText(store, store.EntText[static_cast<size_t>(i)]);

  // The answer replaces the selection ("hd") with everything the store holds.
  // S_EntAllp writes the lines of each polyline the host sent as one polyline
  // again, after the other entities; S_EntAll would write them as lines of
  // their own.
  store.S_Init();
  store.SendMem(u"hd");
  store.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
  store.SaveTempFile(file);
  return 0;
}
