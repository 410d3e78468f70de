// One object's definition apart from its project: a user table written from
// one project is added to another with its names, layers and formula and
// calculates there; it can end an edit of the same table; damaged bytes and
// a taken id change nothing.
#include <gtest/gtest.h>

#include "../ProjectFixture.h"
#include "CDataObject.h"
#include "CStringStack.h"
#include "FormulaBinding.h"
#include "KernelIds.h"
#include "ObjectDefinition.h"

namespace {

double Value(CProject& p, QSID id, unsigned short layer, int r, int c) {
    double v = 0;
    std::uint8_t f = 0;
    CDataObject* d = p.FindDataObject(id, layer);
    if (!d || d->GetAt(r, c, v, f) != 0 || !(f & CDataObject::CF_VALUE)) return -1;
    return v;
}

QSID AddDoubledPaid(CProject& p, const std::string& name) {
    CUserTable proto;
    proto.SetIDLongName(name);
    proto.SetIDShortName("DblPd");
    proto.SetFormula(CStringStack({"Paid Loss * 2"}), CStringStack({"DO101000001", "*", "2"}));
    QSID id = 0;
    EXPECT_EQ(p.AddNewFormulaObject(proto, 2, 0, qsk::kNodeUserInput, true, id), 0);
    return id;
}

TEST(ObjectDefinitionTest, AUserTableTravelsToAnotherProjectAndEndsAnEdit) {
    auto source = MakeTestProject();
    auto target = MakeTestProject();
    ASSERT_TRUE(source && target);
    const QSID id = AddDoubledPaid(*source, "Doubled Paid");
    ASSERT_NE(id, 0);
    source->FindDataObject(kPaidLoss, NET)->SetAt(0, 0, 7);
    const std::vector<std::uint8_t> bytes = SaveObjectDefinition(*source, id);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(ObjectDefinitionID(bytes), GetLayerNeutralID(id));
    EXPECT_TRUE(SaveObjectDefinition(*source, 123456789).empty());

    target->FindDataObject(kPaidLoss, NET)->SetAt(0, 0, 10);
    ASSERT_EQ(AddObjectFromDefinition(*target, bytes), 0);
    const CFormula* copy = target->FindObject(id, NET);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetIDLongName(), "Doubled Paid");
    EXPECT_EQ(copy->GetIDShortName(), "DblPd");
    // Bound to the target's own paid losses, in every layer.
    EXPECT_EQ(Value(*target, id, NET, 0, 0), 20);
    EXPECT_NE(target->FindObject(id, GROSS), nullptr);
    // Written back from the target, it is the same definition.
    EXPECT_EQ(SaveObjectDefinition(*target, id), bytes);
    // Once there, it is not added again.
    EXPECT_EQ(AddObjectFromDefinition(*target, bytes), qsk::kNameTaken);

    // A renamed definition ends an edit of the table.
    CFormula* editing = nullptr;
    ASSERT_EQ(source->BeginEditObject(id, editing), 0);
    editing->SetIDLongName("Twice Paid");
    ASSERT_EQ(source->EndEditObject(editing, 1, 0), 0);
    const std::vector<std::uint8_t> renamed = SaveObjectDefinition(*source, id);
    ASSERT_EQ(target->BeginEditObject(id, editing), 0);
    delete editing;
    CFormula* stored = ObjectFromDefinition(renamed).release();
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(target->EndEditObject(stored, 1, 0), 0);
    EXPECT_EQ(target->FindObject(id, NET)->GetIDLongName(), "Twice Paid");
    EXPECT_EQ(SaveObjectDefinition(*target, id), renamed);
}

TEST(ObjectDefinitionTest, DamagedBytesOrATakenNameChangeNothing) {
    auto source = MakeTestProject();
    auto target = MakeTestProject();
    ASSERT_TRUE(source && target);
    AddDoubledPaid(*source, "Filler");
    const QSID id = AddDoubledPaid(*source, "Doubled Paid");
    const std::vector<std::uint8_t> bytes = SaveObjectDefinition(*source, id);
    for (std::size_t cut : {std::size_t(0), std::size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        EXPECT_EQ(AddObjectFromDefinition(*target, part), qsk::kFail) << cut;
        EXPECT_EQ(ObjectFromDefinition(part), nullptr);
    }
    std::vector<std::uint8_t> flipped = bytes;
    flipped[flipped.size() / 2] ^= 0x40;
    EXPECT_EQ(AddObjectFromDefinition(*target, flipped), qsk::kFail);
    EXPECT_EQ(target->FindObject(id, NET), nullptr);
    // Another table of the target already bears the name under another id.
    const QSID other = AddDoubledPaid(*target, "Doubled Paid");
    ASSERT_NE(other, id);
    EXPECT_EQ(AddObjectFromDefinition(*target, bytes), qsk::kNameTaken);
    EXPECT_EQ(target->FindObject(id, NET), nullptr);
}

}  // namespace
