// The entity kinds of the order list: one row per kind code, naming its array,
// its count and its emitter in the re-emission. The store's life, the
// re-emission's dispatch, the inspector's dump and the checks of the tests and
// fuzzers all loop over this one table.
//
// Adding a kind takes: its record type and its array and count fields in
// ExData.h, its code in the kind enum, a row here (the static_assert below
// holds the codes and rows together), its reader record in the reader's row
// table, its writer S_ and emitter E_ (or a null emitter if it is never
// written back), its appenders A_ if it can be built, and its record's fields
// in the inspector's JSON writer (an overload per record type, which the
// compiler asks for).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ExData.h"

struct TExKinds {
  // One kind: its code `yn`, the name of its array (the count's name is the
  // same with "N" behind it), the array and count, and its emitter.
  template <typename TRecord>
  struct TKind {
    using TRecordType = TRecord;
    int32_t code;
    const char* name;
    TExBlockArray<TRecord> TExData::*array;
    int32_t TExData::*count;
    void (TExData::*emit)(int32_t no, const TExOverrides& o);
  };

  static constexpr std::tuple kAll{
      TKind<TExEntLine>{kKindLine, "EntLine", &TExData::EntLine, &TExData::EntLineN, &TExData::E_Line},
      TKind<TExEntCircle>{kKindCircle, "EntCirc", &TExData::EntCirc, &TExData::EntCircN, &TExData::E_Circle},
      TKind<TExEntArc>{kKindArc, "EntArc", &TExData::EntArc, &TExData::EntArcN, &TExData::E_Arc},
      TKind<TExEntText>{kKindText, "EntText", &TExData::EntText, &TExData::EntTextN, &TExData::E_Text},
      TKind<TExEntPnt>{kKindPoint, "EntPnt", &TExData::EntPnt, &TExData::EntPntN, &TExData::E_Ten},
      TKind<TExEntMark>{kKindMark, "EntMark", &TExData::EntMark, &TExData::EntMarkN, &TExData::E_Mark},
      TKind<TExEntDim>{kKindDim, "EntDim", &TExData::EntDim, &TExData::EntDimN, &TExData::E_Dim},
      // Blocks are read but never written back.
      TKind<TExEntBlk>{kKindBlock, "EntBlk", &TExData::EntBlk, &TExData::EntBlkN, nullptr},
      TKind<TExEntSld2>{kKindSolid2, "EntSld2", &TExData::EntSld2, &TExData::EntSld2N, &TExData::E_Solid2},
      TKind<TExEntSld3>{kKindSolid3, "EntSld3", &TExData::EntSld3, &TExData::EntSld3N, &TExData::E_Solid3},
      TKind<TExEntSld4>{kKindSolid4, "EntSld4", &TExData::EntSld4, &TExData::EntSld4N, &TExData::E_Solid4},
      TKind<TExEntSldC>{kKindSolidC, "EntSldC", &TExData::EntSldC, &TExData::EntSldCN, &TExData::E_SolidC},
      TKind<TExEntSldC>{kKindSolidE, "EntSldE", &TExData::EntSldE, &TExData::EntSldEN, &TExData::E_SolidD},
      TKind<TExEntSldD>{kKindSolidO, "EntSldO", &TExData::EntSldO, &TExData::EntSldON, &TExData::E_SolidO},
      TKind<TExEntSldD>{kKindSolidG, "EntSldG", &TExData::EntSldG, &TExData::EntSldGN, &TExData::E_SolidG},
  };
  static constexpr size_t kCount = std::tuple_size_v<decltype(kAll)>;

  // Calls f(kind) for every row, in code order.
  template <typename F>
  static constexpr void ForEach(F&& f) {
    std::apply([&f](const auto&... kind) { (f(kind), ...); }, kAll);
  }

  // The parts of a row that are alike for every kind, indexed by code; the
  // entry of code 0 (removed) is empty.
  struct TRow {
    int32_t TExData::*count = nullptr;
    void (TExData::*emit)(int32_t no, const TExOverrides& o) = nullptr;
  };
  static constexpr std::array<TRow, kCount + 1> Rows() {
    std::array<TRow, kCount + 1> rows{};
    ForEach([&rows](const auto& kind) { rows[static_cast<size_t>(kind.code)] = TRow{kind.count, kind.emit}; });
    return rows;
  }

  // The rows follow the codes 1, 2, 3, ... with no gap, up to the last code.
  static constexpr bool CodesInOrder() {
    int32_t next = kKindRemoved + 1;
    bool inOrder = true;
    ForEach([&](const auto& kind) { inOrder = inOrder && kind.code == next++; });
    return inOrder && next - 1 == kKindSolidG;
  }
};

static_assert(TExKinds::CodesInOrder(), "the kind table has one row per kind code, in code order");

// The record type of a kind.
template <int32_t kind>
using TExRecordOf = typename std::decay_t<decltype(std::get<kind - 1>(TExKinds::kAll))>::TRecordType;

template <int32_t kind>
auto& TExData::NewEntity() {
  const auto& row = std::get<kind - 1>(TExKinds::kAll);
  static_assert(row.code == kind);
  AddEntNo(kind, this->*row.count);
  auto& e = GrowByOne(this->*row.array, this->*row.count);
  MakeEntAttr(e.att);
  return e;
}
