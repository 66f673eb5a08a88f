// Attribute commands of the command script, each written only when its value
// changed or the cache forces it, and the colour and line-type mappings.
#include "ExData.h"

#include "util/MyFunc.h"

int32_t TExData::ColNo(int32_t col) {
  if (col <= 0) return CurCol;
  if (col <= 9) return col;
  return col + 91;
}

int32_t TExData::LtpNo(int32_t ltp) {
  if (ltp <= 0) return CurLtp;
  if (ltp <= 9) return ltp;
  if (ltp <= 18) return ltp + 1;
  return ltp + 12;
}

namespace {

struct TPaletteEntry {
  int32_t colour, red, green, blue;
};

// The host's fixed colours by colour number.
constexpr TPaletteEntry kPalette[] = {
    {1, 0, 192, 192},     {2, 0, 0, 0},         {3, 0, 192, 0},       {4, 192, 192, 0},    {5, 192, 0, 192},
    {6, 0, 0, 255},       {7, 0, 128, 128},     {8, 255, 0, 128},     {9, 255, 128, 255},  {101, 0, 0, 0},
    {102, 255, 0, 0},     {103, 0, 255, 0},     {104, 0, 0, 255},     {105, 255, 255, 0},  {106, 255, 0, 255},
    {107, 0, 255, 255},   {108, 0, 0, 0},       {109, 192, 0, 128},   {110, 192, 128, 64}, {111, 255, 128, 0},
    {112, 128, 192, 128}, {113, 0, 128, 255},   {114, 128, 64, 255},  {115, 192, 192, 192}, {116, 128, 128, 128},
};

}  // namespace

int32_t TExData::ColToRGB(int32_t col) {
  for (const TPaletteEntry& entry : kPalette)
    if (entry.colour == col) return MakeRGB(entry.red, entry.green, entry.blue);
  return 0;
}
