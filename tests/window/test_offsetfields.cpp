/*
 * Drives the window's three offset fields, Start, End and Length, through real key and mouse
 * events and checks that they keep End = Start + Length. One field at a time is fixed, by its
 * option button or by Enter. The fixed field turns read-only and grey, and editing one of the two
 * free fields recomputes the other. Texts are read and written in hexadecimal or in decimal, as
 * the "OffsetS" check box says. The fixture helpers all act through the widgets, so the window's
 * own signal handling runs. The tests that check busyMark expect it to be empty once their edits
 * are over.
 */
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

// Indexes of the three fields. They fill the %1 of the object names "Offset(%1)" and "OFix(%1)",
// and they are the values that fixedField() is compared with.
constexpr int Start = 0;
constexpr int End = 1;
constexpr int Length = 2;

// kGrey is the background of a fixed field. kWhite is what a field gets when it stops being fixed,
// and it need not equal the palette's own Base colour.
const QColor kGrey(128, 128, 128);
const QColor kWhite(255, 255, 255);

class OffsetFields : public WindowTest {
protected:
    // The window is made active because the focus checks, such as focusWidget() in the Enter
    // tests, depend on it.
    void SetUp() override
    {
        WindowTest::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Widgets are looked up by object name, with the index in the placeholder: field(End) finds
    // "Offset(1)" and fixButton(Length) finds "OFix(2)".
    QLineEdit *field(int i) const { return control<QLineEdit>(QStringLiteral("Offset(%1)").arg(i)); }
    QRadioButton *fixButton(int i) const { return control<QRadioButton>(QStringLiteral("OFix(%1)").arg(i)); }
    QCheckBox *hexBox() const { return control<QCheckBox>(QStringLiteral("OffsetS")); }

    // Returns the texts in the order Start, End, Length, which is the order of every expected list
    // below.
    QStringList texts() const { return {field(Start)->text(), field(End)->text(), field(Length)->text()}; }
    QColor background(int i) const { return field(i)->palette().color(QPalette::Base); }
    QString busyMark() const { return tagOf(field(Start)); }

    // Empties a field in one keystroke, so the others see no text in between.
    void clear(int i)
    {
        QTest::keyClick(field(i), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field(i), Qt::Key_Backspace);
    }
    // Clears the field and then types one key per character. End therefore follows the empty field
    // first and then each prefix of the new text.
    void retype(int i, const QString &text)
    {
        clear(i);
        type(field(i), text);
    }
    void fix(int i) { QTest::mouseClick(fixButton(i), Qt::LeftButton); }
    void setHex(bool hex)
    {
        // Clicks only when the state differs, so calling it twice is harmless. The ASSERT stops
        // the test if the click failed to toggle the box.
        if (hexBox()->isChecked() != hex)
            QTest::mouseClick(hexBox(), Qt::LeftButton);
        ASSERT_EQ(hexBox()->isChecked(), hex);
    }
    // Length fixed at the given text, Start at "0".
    void fixLengthAt(const QString &length)
    {
        // Length starts fixed and read-only, so Start is fixed first to free Length for typing.
        // Fixing Length afterwards frees Start again, with End following Start + Length.
        retype(Start, QStringLiteral("0"));
        fix(Start);
        retype(Length, length);
        fix(Length);
        ASSERT_EQ(field(Length)->text(), length);
        ASSERT_EQ(window->fixedField(), Length);
    }
};

TEST_F(OffsetFields, StartUpShowsZerosInHexWithLengthFixed)
{
    // This is the start-up state the other tests build on: every field reads 0, the writing is
    // hexadecimal and Length is fixed.
    EXPECT_EQ(texts(), QStringList({"0", "0", "0"}));
    EXPECT_TRUE(hexBox()->isChecked());
    EXPECT_EQ(window->fixedField(), Length);
    EXPECT_TRUE(fixButton(Length)->isChecked());
    EXPECT_TRUE(field(Length)->isReadOnly());
    EXPECT_EQ(background(Length), kGrey);
    EXPECT_FALSE(field(Start)->isReadOnly());
    EXPECT_FALSE(field(End)->isReadOnly());
    // End was never fixed and keeps the text box's own background.
    EXPECT_EQ(background(End), QApplication::palette(field(End)).color(QPalette::Base));
    EXPECT_EQ(busyMark(), QString());
}

TEST_F(OffsetFields, EndFollowsEveryKeystrokeInStart)
{
    // In hexadecimal, 0x5 + 0x10 = 0x15, written "15".
    retype(Start, "5");
    fix(Start);
    retype(Length, "10");
    fix(Length);
    ASSERT_EQ(texts(), QStringList({"5", "15", "10"}));

    clear(Start);
    EXPECT_EQ(field(End)->text(), "10") << "an empty Start counts as 0";
    // Each keystroke recomputes End in hexadecimal: 0x1 + 0x10 = 0x11, then 0x10 + 0x10 = 0x20,
    // then 0x100 + 0x10 = 0x110.
    const std::pair<char, const char *> steps[] = {{'1', "11"}, {'0', "20"}, {'0', "110"}};
    for (const auto &[key, end] : steps) {
        QTest::keyClick(field(Start), key);
        EXPECT_EQ(field(End)->text(), end) << "after typing " << key;
    }
    EXPECT_EQ(texts(), QStringList({"100", "110", "10"}));
    EXPECT_EQ(busyMark(), QString());
}

TEST_F(OffsetFields, DecimalReadsTheFirstTermStrictlyAndTheSecondLeniently)
{
    setHex(false);
    // In decimal, 100 + 16 = 116.
    fixLengthAt("16");
    retype(Start, "100");
    EXPECT_EQ(field(End)->text(), "116");

    // Start is End's first term: empty or not a number, End stays.
    clear(Start);
    EXPECT_EQ(field(End)->text(), "116");
    type(field(Start), "x");
    EXPECT_EQ(field(End)->text(), "116");
    retype(Start, "12a");
    // The keys 1 and 2 give 12 + 16 = 28. The letter makes Start unreadable, so End keeps 28.
    EXPECT_EQ(field(End)->text(), "28") << "kept from the keystroke before the letter";

    // Length is End's second term: empty reads 0.
    retype(Start, "100");
    // With Start fixed, Length becomes the edited term and End = 100 + Length.
    fix(Start);
    clear(Length);
    EXPECT_EQ(field(End)->text(), "100");
    // The 7 gives 107, and the q that follows is read leniently, so End stays 107 instead of being
    // refused.
    type(field(Length), "7q");
    EXPECT_EQ(field(End)->text(), "107");
}

TEST_F(OffsetFields, EndFixedGivesNegativeLengthInTwosComplement)
{
    // End takes 0x100 + 0 when it is fixed, and from then on Length = End - Start.
    retype(Start, "100");
    fix(End);
    ASSERT_EQ(field(End)->text(), "100");

    retype(Start, "20");
    // 0x100 - 0x20 = 0xE0.
    EXPECT_EQ(field(Length)->text(), "E0");
    retype(Start, "120");
    // 0x100 - 0x120 = -0x20. It is written as the 32-bit two's complement FFFFFFE0, and OffsetA
    // reads it back as -32.
    EXPECT_EQ(field(Length)->text(), "FFFFFFE0");
    EXPECT_EQ(window->OffsetA(Length), -32);
}

TEST_F(OffsetFields, HexReadsLowerCaseWritesUpperCaseAndTakesNoSign)
{
    type(field(Start), "ab"); // "0ab" after the start-up "0"
    EXPECT_EQ(field(Start)->text(), "0ab") << "the edited field keeps what was typed";
    // The recomputed End is written in upper case: 0xAB + 0.
    EXPECT_EQ(field(End)->text(), "AB");

    fixLengthAt("10");
    // 0x8000 + 0x10 = 0x8010.
    retype(Start, "8000");
    EXPECT_EQ(field(End)->text(), "8010");
    retype(Start, "-10");
    EXPECT_EQ(field(End)->text(), "10") << "-10 reads as 0 in hexadecimal";
}

TEST_F(OffsetFields, SwitchingTheWritingKeepsTheNumbers)
{
    // With End fixed at 0 and Length at 0x10, Start = 0 - 0x10. That is FFFFFFF0 in hexadecimal
    // and -16 in decimal.
    fix(End);
    retype(Length, "10");
    ASSERT_EQ(texts(), QStringList({"FFFFFFF0", "0", "10"}));

    setHex(false);
    EXPECT_EQ(texts(), QStringList({"-16", "0", "16"}));
    // Switching back to hexadecimal restores exactly the same texts.
    setHex(true);
    EXPECT_EQ(texts(), QStringList({"FFFFFFF0", "0", "10"}));
    EXPECT_EQ(busyMark(), QString());
}

TEST_F(OffsetFields, SwitchingKeepsTextsThatCannotBeReadAndRecomputesNothing)
{
    setHex(false);
    // These steps build decimal texts that are partly unreadable: Start 255 and fixed, End emptied
    // and then fixed, and Length "abc", which decimal cannot read.
    retype(Start, "255");
    fix(Start);
    clear(End);
    fix(End);
    retype(Length, "abc");
    ASSERT_EQ(texts(), QStringList({"255", "", "abc"}));

    // With End fixed, a recomputation after Start's rewrite would fill Length.
    setHex(true);
    // Only the readable text is rewritten (255 becomes FF). The empty End and "abc" stay as they
    // were.
    EXPECT_EQ(texts(), QStringList({"FF", "", "abc"}));
    setHex(false);
    // Going back to decimal rewrites every text: FF becomes 255, the empty End becomes 0, and
    // "abc", now read as hexadecimal, becomes 2748.
    EXPECT_EQ(texts(), QStringList({"255", "0", "2748"})) << "to decimal always succeeds; abc is hex ABC";
    EXPECT_EQ(busyMark(), QString());
}

TEST_F(OffsetFields, LockedFieldRefusesTheUserButTakesFocusAndProgramWrites)
{
    // Puts 77 on the clipboard for the paste attempts below.
    QGuiApplication::clipboard()->setText("77");
    QLineEdit *length = field(Length);
    length->setFocus();
    EXPECT_TRUE(length->hasFocus());
    // Typing, Backspace, Delete and paste all reach the fixed, read-only Length, and each of them
    // is refused.
    type(length, "5");
    QTest::keyClick(length, Qt::Key_End);
    QTest::keyClick(length, Qt::Key_Backspace);
    QTest::keyClick(length, Qt::Key_Home);
    QTest::keyClick(length, Qt::Key_Delete);
    QTest::keyClick(length, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(length->text(), "0");

    // The same paste reaches a field that is not fixed.
    QTest::keyClick(field(Start), Qt::Key_End);
    QTest::keyClick(field(Start), Qt::Key_V, Qt::ControlModifier);
    // With Length fixed at 0, End = 0x77 + 0.
    EXPECT_EQ(field(Start)->text(), "077");
    EXPECT_EQ(field(End)->text(), "77");

    // A write from the program bypasses read-only.
    length->setText("5");
    EXPECT_EQ(length->text(), "5");
}

TEST_F(OffsetFields, OptionButtonMovesTheLockAndColours)
{
    // Fixing Start frees Length, which then gets kWhite rather than the palette colour.
    fix(Start);
    EXPECT_EQ(window->fixedField(), Start);
    EXPECT_TRUE(field(Start)->isReadOnly());
    EXPECT_EQ(background(Start), kGrey);
    EXPECT_FALSE(field(Length)->isReadOnly());
    EXPECT_EQ(background(Length), kWhite);

    // Selecting the selected button again changes nothing.
    fix(Start);
    EXPECT_EQ(window->fixedField(), Start);
    EXPECT_TRUE(field(Start)->isReadOnly());
    EXPECT_EQ(background(Start), kGrey);
    // No field was recomputed, so every text is still 0.
    EXPECT_EQ(texts(), QStringList({"0", "0", "0"}));
}

TEST_F(OffsetFields, OffsetAReadsTheFieldInEitherWriting)
{
    fix(Start);
    retype(Length, "1F");
    EXPECT_EQ(window->OffsetA(Length), 31);
    clear(Length);
    EXPECT_EQ(window->OffsetA(Length), 0);

    setHex(false);
    retype(Length, "1F");
    EXPECT_EQ(window->OffsetA(Length), 1);
    clear(Length);
    EXPECT_EQ(window->OffsetA(Length), 0);
    EXPECT_EQ(texts(), QStringList({"0", "0", ""})) << "reading changes nothing";
}

// Enter in each field, starting from Length fixed.
class OffsetEnter : public OffsetFields, public ::testing::WithParamInterface<int> {};

TEST_P(OffsetEnter, FixesTheFieldAndMovesTheFocusOn)
{
    // Enter moves the focus to the next field, wrapping from Length (2) back to Start (0).
    const int index = GetParam();
    const int next = (index + 1) % 3;
    // Start gets "1a" so that any recomputation caused by Enter would show up as a change in the
    // texts.
    retype(Start, "1a");
    const QStringList before = texts();
    QLineEdit *f = field(index);
    f->setFocus();
    QSignalSpy returnPressed(f, &QLineEdit::returnPressed);

    QTest::keyClick(f, Qt::Key_Return);

    EXPECT_EQ(returnPressed.count(), 0) << "the key must not reach the field";
    EXPECT_EQ(texts(), before);
    EXPECT_EQ(window->fixedField(), index);
    EXPECT_TRUE(fixButton(index)->isChecked());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(field(i)->isReadOnly(), i == index);
        // End is checked only when it is the fixed field. An End that was never fixed keeps the
        // palette's own background, not kWhite.
        if (i == index) {
            EXPECT_EQ(background(i), kGrey);
        } else if (i == Length || i == Start) {
            EXPECT_EQ(background(i), kWhite) << "unlocked, or whitened at start-up";
        }
    }
    EXPECT_EQ(QApplication::focusWidget(), field(next));
}

INSTANTIATE_TEST_SUITE_P(EachField, OffsetEnter, ::testing::Values(Start, End, Length),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Names the instances Start, End and Length in the test output.
                             return std::string(info.param == Start ? "Start" : info.param == End ? "End" : "Length");
                         });

// Any text typed into Start, Length fixed at 0 or 1: End shows what the
// reading rules give, and a text that cannot be used leaves End as it was.
struct BadInput {
    // name is the instance name, hex selects the writing, length is the text Length gets fixed at,
    // typed is retyped into Start one key at a time, and end is End after the last key.
    const char *name;
    bool hex;
    const char *length;
    const char *typed;
    const char *end;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const BadInput &row, std::ostream *os) { *os << row.name; }

class OffsetBadInput : public OffsetFields, public ::testing::WithParamInterface<BadInput> {};

TEST_P(OffsetBadInput, EndFollowsTheReadingRules)
{
    const BadInput &row = GetParam();
    setHex(row.hex);
    fixLengthAt(row.length);
    retype(Start, row.typed);
    EXPECT_EQ(field(Start)->text(), row.typed);
    EXPECT_EQ(field(End)->text(), row.end);
    EXPECT_EQ(busyMark(), QString());

    // The fields still work afterwards.
    retype(Start, "2");
    // Every length is "0" or "1", which read the same in both writings, so End is written as the
    // decimal 2 + length. For example, length "1" gives "3".
    EXPECT_EQ(field(End)->text(), QString::number(2 + QString(row.length).toInt()));
}

// Each row is traced key by key from End = length. For HexSumBeyond32BitsKeepsLast, seven digits
// give 0x7FFFFFF + 1 = 0x8000000, and the eighth F would push the sum past 0x7FFFFFFF, so End
// keeps 8000000. For HexBlanks, "1 0" reads as 0x10, so End = 0x11. For DecimalBlanksInside, End
// stays 2 from the first key.
const BadInput kBadInputs[] = {
    {"HexBlanks", true, "1", "1 0", "11"},
    {"HexNineDigitsKeepsLast", true, "0", "123456789", "12345678"},
    {"HexSumBeyond32BitsKeepsLast", true, "1", "7FFFFFFF", "8000000"},
    {"HexExponentIsDigits", true, "0", "1E3", "1E3"},
    {"HexPrefixReadsZero", true, "1", "&H10", "1"},
    {"HexLetterBeyondF", true, "0", "1G", "1"},
    {"DecimalExponent", false, "1", "1e3", "1001"},
    {"DecimalPlusSign", false, "1", "+5", "6"},
    {"DecimalNegative", false, "1", "-5", "-4"},
    {"DecimalTrailingLetterKeepsLast", false, "1", "12a", "13"},
    {"DecimalBeyond32BitsWrittenPlainly", false, "0", "4294967296", "4294967296"},
    {"DecimalHexPrefixNeverReads", false, "1", "&H10", "1"},
    {"DecimalBlanksInside", false, "1", "1 0", "2"},
};

INSTANTIATE_TEST_SUITE_P(Texts, OffsetBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput> &info) { return std::string(info.param.name); });

} // namespace
