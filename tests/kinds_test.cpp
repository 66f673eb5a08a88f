// The record table drives the reader, the re-emission, the appenders and the
// inspector's dump, so a field it leaves out is neither read, nor written
// back, nor shown. It must list every field of its record, in declaration
// order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// The record table's short macros leave a program's macros of the same names
// as they were, defined or not.
#define W kProgramsOwnW
#include "exchange/Kinds.h"
constexpr int kProgramsOwnW = 3;
static_assert(W == 3, "a program's W is put back");
#undef W
#if defined(A) || defined(S)
#error "the record table left its macros defined"
#endif

#include "support.h"

namespace {

// One field as laid out in a record: its name, where it starts and its size.
struct TLaidOut {
  std::string name;
  size_t offset, size, align;
};

template <typename TRecord>
std::vector<TLaidOut> LayoutOf(const TRecord& r) {
  std::vector<TLaidOut> fields;
  std::apply(
      [&](const auto&... field) {
        (fields.push_back(TLaidOut{field.name,
                                   static_cast<size_t>(reinterpret_cast<const char*>(&(r.*field.member)) -
                                                       reinterpret_cast<const char*>(&r)),
                                   sizeof(r.*field.member), alignof(decltype(r.*field.member))}),
         ...);
      },
      TExFields<TRecord>::kAll);
  return fields;
}

// Stands for a value of any type in a brace initializer.
struct TAnyValue {
  template <typename T>
  operator T() const;
};

// The number of members of an aggregate: the most values it takes between
// braces.
template <typename TRecord, typename... TValues>
constexpr size_t MemberCount() {
  if constexpr (requires { TRecord{TValues{}..., TAnyValue{}}; })
    return MemberCount<TRecord, TValues..., TAnyValue>();
  else
    return sizeof...(TValues);
}

// As many fields as the record has members, in declaration order: each
// begins where the one before ends, or at the next multiple of its alignment.
template <typename TRecord>
void ExpectListed(const char* record) {
  const TRecord r{};
  const std::vector<TLaidOut> fields = LayoutOf(r);
  EXPECT_EQ(fields.size(), MemberCount<TRecord>()) << record << ": a member is missing from its fields";
  size_t end = 0;
  for (const TLaidOut& f : fields) {
    const size_t aligned = (end + f.align - 1) / f.align * f.align;
    EXPECT_EQ(f.offset, aligned) << record << "." << f.name << ": a field before it is missing, or out of order";
    end = f.offset + f.size;
  }
}

TEST(RecordTable, ListsEveryFieldOfEveryRecordInOrder) {
  ExpectListed<TExEntAttr>("TExEntAttr");
  TExKinds::ForEach(
      [](const auto& kind) { ExpectListed<typename std::decay_t<decltype(kind)>::TRecordType>(kind.name); });
}

}  // namespace
