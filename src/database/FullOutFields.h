#pragma once

#include <QStringView>
#include <array>

#include "database/PatchRecord.h"

namespace wendle::database {

// The patch fields of a patch table in table order, each with the record member that holds
// it; the level columns follow them. The table's fields, the rows written and the places the
// change set reads are all made from these lists, so they cannot drift apart.
template <typename Record>
struct PatchField {
    QStringView name;
    QString Record::*member;
};

inline constexpr std::array<PatchField<PatchRecord>, 10> kFullOutPatchFields{{
    {u"PATCH NUMBER", &PatchRecord::patchNumber},
    {u"ISSUE", &PatchRecord::issue},
    {u"CLASS", &PatchRecord::patchClass},
    {u"RECOMMENDED", &PatchRecord::recommended},
    {u"STATUS", &PatchRecord::status},
    {u"PRODUCT", &PatchRecord::product},
    {u"SCTY/PRVN/SFTY/PSTN", &PatchRecord::flags},
    {u"DESCRIPTION", &PatchRecord::description},
    {u"APPLICATION AND COMPONENTS", &PatchRecord::application},
    {u"Replacement", &PatchRecord::replacement},
}};

inline constexpr std::array<PatchField<OldPatchRecord>, 7> kOldFullOutPatchFields{{
    {u"PATCH NUMBER", &OldPatchRecord::patchNumber},
    {u"ISSUE", &OldPatchRecord::issue},
    {u"CLASS", &OldPatchRecord::patchClass},
    {u"PRODUCT", &OldPatchRecord::product},
    {u"DESCRIPTION", &OldPatchRecord::description},
    {u"APPLICATION AND COMPONENTS", &OldPatchRecord::application},
    {u"Replacement", &OldPatchRecord::replacement},
}};

// Where each patch field stands in a FULL OUT row.
namespace fullout {
constexpr int indexOf(QString PatchRecord::*member) {
    for (size_t i = 0; i < kFullOutPatchFields.size(); ++i) {
        if (kFullOutPatchFields[i].member == member) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
constexpr int PatchNumber = indexOf(&PatchRecord::patchNumber);
constexpr int Issue = indexOf(&PatchRecord::issue);
constexpr int Class = indexOf(&PatchRecord::patchClass);
constexpr int Recommended = indexOf(&PatchRecord::recommended);
constexpr int Status = indexOf(&PatchRecord::status);
constexpr int Product = indexOf(&PatchRecord::product);
constexpr int Flags = indexOf(&PatchRecord::flags);
constexpr int Description = indexOf(&PatchRecord::description);
constexpr int Application = indexOf(&PatchRecord::application);
constexpr int Replacement = indexOf(&PatchRecord::replacement);
// Every record member has its place; the level columns start after the last.
static_assert(PatchNumber >= 0 && Issue >= 0 && Class >= 0 && Recommended >= 0 && Status >= 0 &&
              Product >= 0 && Flags >= 0 && Description >= 0 && Application >= 0 &&
              Replacement >= 0);
constexpr int FirstLevel = static_cast<int>(kFullOutPatchFields.size());
}  // namespace fullout

}  // namespace wendle::database
