// A transform written on the exchange layer alone: it draws a frame of four
// lines around every selected text and a dimension of the frame's width below
// it, then hands the whole selection back to the host with the new entities.
//
//   frame_texts [exchange file]
//
// The host puts the exchange file JWC_TEMP.TXT beside the program, so that is
// the file without an argument; an argument names another one.
#include <cmath>
#include <string>
#include <vector>

#include "exchange/ExData.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

std::u16string BesideProgram(const std::u16string& name) {
  const std::u16string program = ProgramPath();
  const size_t slash = program.find_last_of(u"/\\");
  return (slash == std::u16string::npos ? std::u16string() : program.substr(0, slash + 1)) + name;
}

// The text's length along its direction, estimated from its characters:
// half-width ones take half the character width.
double TextLength(const TExEntText& text) {
  double length = 0;
  for (int32_t i = 0; i < TextLen(text.st); ++i)
    length += (IsHankaku(CharAt(text.st, i)) ? text.mw / 2 : text.mw) + text.md;
  return length;
}

// Frames one text: the frame's sides run along and across the text's
// direction. `text` may stay a reference into the store: only lines and
// dimensions are appended, so the texts do not move.
void FrameText(TExData& store, const TExEntText& text) {
  const double dirLength = std::hypot(text.x2, text.y2);
  if (dirLength == 0) return;
  const double ux = text.x2 / dirLength, uy = text.y2 / dirLength;
  const double margin = text.mh / 4;
  // The point `along` units in the text's direction and `across` units to its
  // left from the text's reference point.
  auto at = [&](double along, double across, double& x, double& y) {
    x = text.x1 + along * ux - across * uy;
    y = text.y1 + along * uy + across * ux;
  };
  double x[4], y[4];
  at(-margin, -margin, x[0], y[0]);
  at(TextLength(text) + margin, -margin, x[1], y[1]);
  at(TextLength(text) + margin, text.mh + margin, x[2], y[2]);
  at(-margin, text.mh + margin, x[3], y[3]);

  // The frame takes the text's layer and colour, drawn solid.
  TExEntAttr frame = text.att;
  frame.IPNo = 0;
  frame.Ltp = 1;
  frame.Attr = 0;
  for (int corner = 0; corner < 4; ++corner)
    store.A_Line(frame, x[corner], y[corner], x[(corner + 1) % 4], y[(corner + 1) % 4]);

  // The dimension takes the working attributes; its blank text makes it
  // show its own length.
  double dx1, dy1, dx2, dy2;
  at(-margin, -3 * margin, dx1, dy1);
  at(TextLength(text) + margin, -3 * margin, dx2, dy2);
  store.A_Dim(dx1, dy1, dx2, dy2, dx1, dy1, ux, uy, u"");
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::u16string> params = CommandLineParams(argc, argv);
  const std::u16string file = !params.empty() ? params[0] : BesideProgram(kExchangeFile);
  // Numbers are written with the decimal separator of the user's settings.
  SetDecimalSeparator(UserDecimalSeparator());

  TExData store;
  store.OpenTempFile(file);
  // Without a text there is nothing to frame: "hq" leaves the selection to
  // the host as it was (an answer behind "hd" would replace it, and blocks,
  // which are never written back, would be lost).
  if (store.EntTextN == 0) {
    store.SaveTempFile(file);
    return 0;
  }

  // Working attributes of the dimensions: the host's current layer, colour,
  // line type, text style and font (0 and -1 stand for the current values).
  store.A_LGrp(store.CurLGrp);
  store.A_Lay(store.CurLay);
  store.A_Col(0, 1);
  store.A_Ltp(0, 1);
  store.A_Wid(-1);
  store.A_Mjs(-1, 0, 0, 0, 0, 0);
  store.A_Font(u"");
  store.A_Mbs(0);
  store.A_Attr(0);

  // Only the texts read are framed: their count is taken before appending.
  const int32_t texts = store.EntTextN;
  for (int32_t i = 0; i < texts; ++i) FrameText(store, store.EntText[static_cast<size_t>(i)]);

  // The answer replaces the selection ("hd") with everything the store holds:
  // the entities read, then the appended ones, each with its own attributes.
  // S_EntAllp hands each polyline of the selection back as one polyline;
  // S_EntAll would write its lines as separate lines.
  store.S_Init();
  store.SendMem(u"hd");
  store.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
  store.SaveTempFile(file);
  return 0;
}
