// The description of every record the store holds, in two tables: each
// record type's fields, and each entity kind's row. The reader's entity
// records, the re-emission, the appenders, the store's life, the inspector's
// dump and the checks of the tests and fuzzers are all driven from here.
//
// A new kind whose record follows the usual rules (each field from the
// attribute block, the running state or the record's next word) takes:
//   1. ExData.h: its record type, and its count and array in TExData
//      (EntXxxN, EntXxx, behind the last kind's);
//   2. ExData.h: its code in the kind enumeration, before kKindCodes;
//   3. ExData.h and drawing.cpp: its writer S_Xxx, whose arguments are its
//      Word fields in order;
//   4. here: its fields (Q512_RECORD), each marked A, S or W; the W fields in
//      the order of the record's words;
//   5. here: its row (Q512_KIND), behind the last, with its pen (TExPen):
//      the attribute lines that its drawing command needs before it, and so
//      the running state that a new record takes. Lines for what is drawn
//      with a line's colour, type and width; Points for what takes the point
//      colour; Texts for text; Solids for a fill (the running solid colour
//      goes into Color), SolidsWithWidth when the host's record of it has a
//      width too; None for a kind that is read and never written back (no
//      writer, no appender). Dimension has an emitter of its own (reemit.cpp);
//   6. reader.cpp: its row in the chain, naming TExReader::Entity<code>. The
//      row's word count includes word 0, the code ("ci x y r" is four words),
//      and the Word fields are read from word 1 on. The first row that holds
//      takes the line, so the row stands before any row that would take the
//      same line: a row of a longer code before one of its start
//      (BeginsWith), a row of an exact count before an AtLeast of fewer, and
//      every row before the last, which takes any line of four words;
//   7. Rules.h: its degenerate-geometry rule (IsDegenerateXxx), when its
//      geometry can degenerate: one rule that the writer and the appender
//      both call.
// An appender, for every kind that is written back: A_Xxx in its plain and
// its attribute overload, declared in ExData.h and defined in append.cpp (the
// attribute overload through AppendWithAttr). The tests then ask for it:
// append_test's FillOneOfEach and an accepted case of kAppendCases, and the
// inspector's member list in store_dump_test.
//
// A kind whose record breaks the usual rules gets a handler of its own where
// it differs: the reader's Text, Line and solid handlers, the emitter of
// dimensions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ExData.h"

// --- The fields of each record ---

// Where a field's value comes from when a record is read or built.
enum class TExFrom {
  Attributes,  // the attribute block: the running attributes (MakeEntAttr)
  State,       // the running state, by the kind's rule (TExPen) or its handler
  Word,        // the record's next word; the words are also, in this order,
               // the arguments of the kind's writer and plain appender
};

// One field: its name (the inspector's member name) and the member.
template <TExFrom from, typename TRecord, typename T>
struct TExField {
  static constexpr TExFrom kFrom = from;
  const char* name;
  T TRecord::*member;
};

// TExFields<R>::kAll lists the fields of record type R in declaration order,
// each marked by where it comes from: A the attribute block, S the running
// state, W the record's words (a text's kind `no` is its code, word 0).
template <typename TRecord>
struct TExFields;

// The table's own short macros; a program's macros of the same names are
// set aside and put back after it.
// clang-format off
#pragma push_macro("A")
#pragma push_macro("S")
#pragma push_macro("W")
#undef A
#undef S
#undef W
#define Q512_RECORD(R, ...) \
  template <> struct TExFields<R> { using TRecord = R; static constexpr std::tuple kAll{__VA_ARGS__}; }
#define A(m) TExField<TExFrom::Attributes, TRecord, decltype(TRecord::m)>{#m, &TRecord::m}
#define S(m) TExField<TExFrom::State, TRecord, decltype(TRecord::m)>{#m, &TRecord::m}
#define W(m) TExField<TExFrom::Word, TRecord, decltype(TRecord::m)>{#m, &TRecord::m}

Q512_RECORD(TExEntAttr, S(IPNo), S(LGrp), S(Lay), S(Col), S(Ltp), S(Wid), S(Attr));
Q512_RECORD(TExEntLine, A(att), S(CrvNo), W(x1), W(y1), W(x2), W(y2));
Q512_RECORD(TExEntCircle, A(att), W(cx), W(cy), W(cr));
Q512_RECORD(TExEntArc, A(att), W(cx), W(cy), W(cr), W(sa), W(ea), W(he), W(ka));
Q512_RECORD(TExEntText, A(att), W(no), S(cc), S(cn), S(mw), S(mh), S(md), W(x1), W(y1), W(x2), W(y2), S(fo), W(st));
Q512_RECORD(TExEntPnt, A(att), W(px), W(py));
Q512_RECORD(TExEntMark, A(att), W(px), W(py), W(bai), W(ang), W(cod));
Q512_RECORD(TExEntDim, A(att), S(lin), S(txt));
Q512_RECORD(TExEntBlk, A(att), W(px), W(py), W(nam));
Q512_RECORD(TExEntSld2, A(att), S(Color), W(x1), W(y1), W(x2), W(y2));
Q512_RECORD(TExEntSld3, A(att), S(Color), W(x1), W(y1), W(x2), W(y2), W(x3), W(y3));
Q512_RECORD(TExEntSld4, A(att), S(Color), W(x1), W(y1), W(x2), W(y2), W(x3), W(y3), W(x4), W(y4));
Q512_RECORD(TExEntSldC, A(att), S(Color), W(cx), W(cy), W(cr), W(he), W(ka), W(sa), W(da), W(fl));
Q512_RECORD(TExEntSldD, A(att), S(Color), W(cx), W(cy), W(cr), W(he), W(ka), W(sa), W(da), W(ri));

#undef Q512_RECORD
#pragma pop_macro("W")
#pragma pop_macro("S")
#pragma pop_macro("A")
// clang-format on

// The Word fields of a record type, in order, as a tuple.
template <typename TRecord>
constexpr auto TExWordFields() {
  const auto wordOnly = [](const auto& field) {
    if constexpr (std::decay_t<decltype(field)>::kFrom == TExFrom::Word)
      return std::tuple{field};
    else
      return std::tuple{};
  };
  return std::apply([&](const auto&... field) { return std::tuple_cat(wordOnly(field)...); },
                    TExFields<TRecord>::kAll);
}

// --- The rows of the entity kinds ---

// The attribute lines that go before a kind's drawing command when it is
// re-emitted, and the running state a new record of the kind takes.
enum class TExPen {
  Lines,            // layer, colour, line type and width
  Points,           // layer, point colour and width; the point colour is the record's colour
  Texts,            // layer, text style, "cc" value and font
  Dimension,        // layer, the line part's pen, the text part's text attributes
  Solids,           // layer and solid colour; the running solid colour is the record's Color
  SolidsWithWidth,  // as Solids, and the width
  None,             // never written back
};

struct TExKinds {
  // One kind: its code `yn`, the name of its array (the count's name is the
  // same with "N" behind it), the array and count, its pen and its writer,
  // which takes the record's Word fields in order.
  template <typename TRecord, typename TWriter>
  struct TKind {
    using TRecordType = TRecord;
    int32_t code;
    const char* name;
    TExBlockArray<TRecord> TExData::*array;
    int32_t TExData::*count;
    TExPen pen;
    TWriter writer;
  };
  template <typename TRecord, typename TWriter>
  TKind(int32_t, const char*, TExBlockArray<TRecord> TExData::*, int32_t TExData::*, TExPen, TWriter)
      -> TKind<TRecord, TWriter>;

  // One row per kind, in code order: the array's member names the array, its
  // count (the member's name with N) and the name the inspector prints, so
  // that the three cannot differ.
  // clang-format off
#define Q512_KIND(code, array, pen, writer) \
  TKind { code, #array, &TExData::array, &TExData::array##N, TExPen::pen, writer }
  static constexpr std::tuple kAll{
      Q512_KIND(kKindLine,   EntLine, Lines,           &TExData::S_Line),
      Q512_KIND(kKindCircle, EntCirc, Lines,           &TExData::S_Circle),
      Q512_KIND(kKindArc,    EntArc,  Lines,           &TExData::S_Arc),
      Q512_KIND(kKindText,   EntText, Texts,           &TExData::S_Text),
      Q512_KIND(kKindPoint,  EntPnt,  Points,          &TExData::S_Ten),
      Q512_KIND(kKindMark,   EntMark, Points,          &TExData::S_Mark),
      Q512_KIND(kKindDim,    EntDim,  Dimension,       &TExData::S_Dim),
      Q512_KIND(kKindBlock,  EntBlk,  None,            nullptr),
      Q512_KIND(kKindSolid2, EntSld2, SolidsWithWidth, &TExData::S_Solid2),
      Q512_KIND(kKindSolid3, EntSld3, Solids,          &TExData::S_Solid3),
      Q512_KIND(kKindSolid4, EntSld4, Solids,          &TExData::S_Solid4),
      Q512_KIND(kKindSolidC, EntSldC, Solids,          &TExData::S_SolidC),
      Q512_KIND(kKindSolidE, EntSldE, SolidsWithWidth, &TExData::S_SolidE),
      Q512_KIND(kKindSolidO, EntSldO, Solids,          &TExData::S_SolidO),
      Q512_KIND(kKindSolidG, EntSldG, Solids,          &TExData::S_SolidG),
  };
#undef Q512_KIND
  // clang-format on
  static constexpr size_t kCount = std::tuple_size_v<decltype(kAll)>;

  // Calls f(kind) for every row, in code order.
  template <typename F>
  static constexpr void ForEach(F&& f) {
    std::apply([&f](const auto&... kind) { (f(kind), ...); }, kAll);
  }

  // The row of a kind code.
  template <int32_t kind>
  static constexpr const auto& Row() {
    return std::get<kind - 1>(kAll);
  }

  // The counts of the kinds, indexed by code; the entry of code 0 (removed)
  // is empty.
  static constexpr std::array<int32_t TExData::*, kCount + 1> Counts() {
    std::array<int32_t TExData::*, kCount + 1> counts{};
    ForEach([&counts](const auto& kind) { counts[static_cast<size_t>(kind.code)] = kind.count; });
    return counts;
  }

  // The rows follow the codes 1, 2, 3, ... with no gap, one for every code
  // of the kind enumeration.
  static constexpr bool CodesInOrder() {
    int32_t next = kKindRemoved + 1;
    bool inOrder = true;
    ForEach([&](const auto& kind) { inOrder = inOrder && kind.code == next++; });
    return inOrder && next == kKindCodes;
  }
};

static_assert(TExKinds::CodesInOrder(), "the kind table has one row per kind code, in code order");

// The record type of a kind.
template <int32_t kind>
using TExRecordOf = typename std::decay_t<decltype(TExKinds::Row<kind>())>::TRecordType;
