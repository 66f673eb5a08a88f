// The ANSI code pages the POSIX build converts with, as tables of its own:
// made at build time (make_codepage_tables.cpp) from what the system's iconv
// gives for every character, so that the program converts without loading
// iconv's modules at run time and a conversion can never fail to start.
#pragma once

#include <cstdint>
#include <span>

// A table entry for a byte, a pair of bytes or a unit that has no character.
inline constexpr char16_t kNoUnit = 0xFFFF;
inline constexpr uint16_t kNoBytes = 0xFFFF;

struct TCodePageTable {
  uint32_t number;
  // The unit of each byte read alone, kNoUnit for a lead byte or one that
  // starts no character.
  const char16_t* single;
  // For each byte, 0 unless it is a lead byte, else 1 + its row in `pairs`.
  const uint8_t* leadRow;
  // For each lead byte's row, the unit of each trail byte (kNoUnit: the pair
  // is no character).
  const char16_t (*pairs)[256];
  // The bytes of each unit that is no surrogate, in two levels: `block` gives
  // for the unit's high byte the row in `blocks` that holds the low bytes'
  // entries, each a byte (below 0x100), a lead and a trail byte (lead << 8 |
  // trail), or kNoBytes for a character the code page lacks.
  const uint8_t* block;
  const uint16_t (*blocks)[256];
};

// The tables of code pages 932, 936, 949, 950 and 1252.
std::span<const TCodePageTable> CodePageTables();
