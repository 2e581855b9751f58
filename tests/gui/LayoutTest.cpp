// The windows keep the described pixel layout, so their font must leave every caption room in
// its control, whatever font the desktop sets; and a list window at its normal size shows its
// whole page.
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <functional>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "firmware/gui/frmFirmware.h"
#include "lists/gui/frmPatchList.h"
#include "old/gui/frmOldWendle.h"
#include "platform/gui/LayoutFont.h"
#include "platform/gui/frmBlank.h"
#include "support/FirmwareRows.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::lists;
using namespace wendle::old;
using namespace wendle::test;

namespace {

// Descriptions as the patch document words them: ordinary sentences, longer than the 100
// characters the list shows.
QString typicalDescription(int i) {
    const std::array<const char*, 4> sentences{
        "A DPNSS trunk call stops responding to commands over a DPNSS link. Reported by several "
        "customers in the field.",
        "The LCR table routes the call to the wrong destination with ### in the dial string. Seen "
        "on Q931 trunks. HashHashHash",
        "An ACD agent loses the calling line identity while night service is active. Affects "
        "sites with more than one console.",
        "A cordless handset plays the wrong announcement when the called party is busy. Fitting "
        "also needs the matching database patch.",
    };
    // The index is i modulo 4, so fill's i = 1 … 40 cycles through sentences 1, 2, 3, 0, 1, … and
    // i = 5 gives the same text as i = 1.
    return QString::fromLatin1(sentences[static_cast<size_t>(i) % sentences.size()]);
}

// What of a window's captions runs over the edge of its control, one line each; empty when
// everything fits. Buttons keep a few pixels either side of their caption.
QStringList overruns(const QWidget* window) {
    // A button's caption needs its text advance plus 3 px on each side: a 40 px caption needs 46
    // px of the style's contents rectangle.
    constexpr int kButtonPadding = 3;
    QStringList out;
    // Adds one line per overrun, giving the control's name, the caption, and the needed and
    // available pixels. A caption exactly as wide as its room passes, since only needed > room is
    // reported.
    const auto report = [&out](const QObject* control, const QString& text, int needed, int room) {
        if (needed > room) {
            out << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                       .arg(control->objectName(), text)
                       .arg(needed)
                       .arg(room);
        }
    };
    // Labels hidden from the window or without text are skipped. The room is the contents
    // rectangle less the margin on both sides: 120 px wide with a margin of 4 gives 112 px.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisibleTo(window) && !label->text().isEmpty()) {
            report(label, label->text(), label->fontMetrics().horizontalAdvance(label->text()),
                   label->contentsRect().width() - 2 * label->margin());
        }
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window)) {
            continue;
        }
        // The option is filled from the button and its caption, so the style computes the contents
        // rectangle for the same state, font and text the button paints with.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // Ampersands mark mnemonics and are not drawn, so they are removed before measuring:
        // "E&xit" is measured as "Exit".
        const QString shown = QString(button->text()).remove(QLatin1Char('&'));
        report(button, shown, button->fontMetrics().horizontalAdvance(shown) + 2 * kButtonPadding,
               contents.width());
    }
    // Only horizontal headers carry column captions. For each section not hidden, the header's
    // size hint for its caption is compared with the width the section actually has.
    for (const QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (!header->isVisibleTo(window) || header->orientation() != Qt::Horizontal) {
            continue;
        }
        for (int i = 0; i < header->count(); ++i) {
            if (!header->isSectionHidden(i)) {
                report(header, header->model()->headerData(i, Qt::Horizontal).toString(),
                       header->sectionSizeHint(i), header->sectionSize(i));
            }
        }
    }
    // An empty list means every caption fits; callers join it with "; " so that one failure lists
    // every overrun.
    return out;
}

// Sets the application's font for the life of the object, as a desktop's settings do.
class DesktopFont {
public:
    // Keeps the font in effect before the change so the destructor can put it back.
    explicit DesktopFont(const QFont& font) : m_old(QApplication::font()) {
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(m_old); }
    // Copying is deleted so that exactly one object restores the saved font.
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont m_old;
};

class Layout : public WindowTest {
protected:
    void fill(FixtureDb& db) override {
        // All rows below go in through one transaction, committed at the end of fill.
        Transaction tx(db.db().db());
        db.addPatch({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
                     {field::Application, QStringLiteral("The updated access database")}});
        // Forty patches, 1001 to 1040, are more than a list page's 35 rows, so every list fills
        // its page and shows its note. Odd numbers are RESTRCTD and even ones OBSOLETE, each
        // ticked at 6.1.201. The same numbers go into the old table, ticked at 3.2.001, for the
        // old list.
        for (int i = 1; i <= 40; ++i) {
            db.addPatch(patchRow(QString::number(1000 + i), typicalDescription(i),
                                 {{field::Status, i % 2 ? "RESTRCTD" : "OBSOLETE"},
                                  {field::Class, "D"},
                                  {"6 1 201", "Y"}}));
            db.add(table::OldFullOut, {{field::PatchNumber, QString::number(1000 + i)},
                                       {field::Issue, QStringLiteral("12")},
                                       {field::Class, QStringLiteral("D")},
                                       {field::Description, typicalDescription(i)},
                                       {field::Application, QStringLiteral("DPNSS")},
                                       {QStringLiteral("3 2 001"), QStringLiteral("Y")}});
        }
        addFirmwareRows(db);
        tx.commit();
    }

    frmOldWendle* openOld() {
        action("mnuOldPatches")->trigger();
        frmOldWendle* old = qobject_cast<frmOldWendle*>(window->oldWendle());
        EXPECT_NE(old, nullptr);
        // Waits until the old window's Timer1 has stopped before its controls are used; on failure
        // the pointer is still returned and may be null.
        EXPECT_TRUE(old && waitFor([old] { return !old->Timer1->isActive(); }));
        return old;
    }
    // The main window's list over a search at level 6.1.201, the level with the widest caption.
    frmPatchList* openList() {
        action("mnu61201")->trigger();
        action("mnuDisplay")->trigger();
        return shownWindow<frmPatchList>("frmPatchList");
    }
    frmPatchList* openOldList(frmOldWendle* old) {
        // Uses the old window's own menu items; level 3.2.001 matches the rows fill put in the old
        // table.
        childOf<QAction>(old, "mnu32001")->trigger();
        childOf<QAction>(old, "mnuDisplay")->trigger();
        return shownWindow<frmPatchList>("frmOldPatchList");
    }

    // Every described window, opened the way the user opens it.
    std::vector<QWidget*> openEveryWindow() {
        // The main window comes first. The old window is opened once and reused for its list and
        // its help, since both items belong to it.
        std::vector<QWidget*> windows{window.get()};
        frmOldWendle* old = openOld();
        windows.push_back(old);
        windows.push_back(openList());
        windows.push_back(openOldList(old));
        action("mnuFirmware")->trigger();
        windows.push_back(shownWindow("frmFirmware"));
        action("mnuHelp")->trigger();
        windows.push_back(shownWindow("frmhelp"));
        childOf<QAction>(old, "mnuHelp")->trigger();
        windows.push_back(shownWindow("frmOldHelp"));
        // The report window has the main window as parent and gets its text before it is measured.
        auto* report = new frmBlank(window.get());
        report->showText(QStringLiteral("Report"));
        windows.push_back(report);
        return windows;
    }

    // A list window shows the 35 rows of its page and the note in full: no scroll bar around
    // the columns, every line of every column inside the column, and each row's description
    // (the first 100 characters of typical text) inside the Description column's width.
    static void expectWholePage(frmPatchList* list) {
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        // The columns sit in the scroll area named bodyArea. A viewport at least kBodySize in both
        // directions shows the whole body without scrolling.
        const auto* area = list->findChild<QScrollArea*>(QStringLiteral("bodyArea"));
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << qPrintable(list->objectName());
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << qPrintable(list->objectName());
        EXPECT_GE(area->viewport()->height(), frmPatchList::kBodySize.height());
        EXPECT_GE(area->viewport()->width(), frmPatchList::kBodySize.width());

        const QStringList descriptions = linesOf(list, "txtDescription");
        ASSERT_EQ(descriptions.size(), 37);  // 35 rows, an empty line, the note
        EXPECT_TRUE(descriptions.last().startsWith(QStringLiteral("Only first 35 patches")));
        for (int row = 0; row < 35; ++row) {
            // Each row is cut to exactly 100 characters, since every typical sentence is longer.
            EXPECT_EQ(descriptions.at(row).size(), 100) << "row " << row;
        }
        for (TextBox* column : {list->txtPatch, list->txtIssue, list->txtClass, list->txtStatus,
                                list->txtSoftware, list->txtDescription}) {
            const QString name = column->objectName();
            // A vertical scroll bar maximum of 0 means the column's text needs no scrolling, and
            // the cursor rectangle at the document end must lie within the viewport's height.
            EXPECT_EQ(column->verticalScrollBar()->maximum(), 0) << qPrintable(name);
            QTextCursor end(column->document());
            end.movePosition(QTextCursor::End);
            EXPECT_LE(column->cursorRect(end).bottom(), column->viewport()->height())
                << qPrintable(name);
            // Each line's end must lie within the viewport width, so no line runs past the right
            // edge of its column.
            for (QTextBlock line = column->document()->begin(); line.isValid();
                 line = line.next()) {
                QTextCursor lineEnd(line);
                lineEnd.movePosition(QTextCursor::EndOfBlock);
                EXPECT_LE(column->cursorRect(lineEnd).left(), column->viewport()->width())
                    << qPrintable(name) << " line \"" << qPrintable(line.text()) << '"';
            }
        }
    }
};

}  // namespace

TEST_F(Layout, EveryCaptionFitsItsControl) {
    // The desktop's font, however large, leaves the windows' own font alone.
    QFont large(QStringLiteral("DejaVu Serif"));
    // An 18 px serif desktop font, larger than the layout's 11 px, is in force for the whole test
    // and restored when desktop goes out of scope.
    large.setPixelSize(18);
    DesktopFont desktop(large);
    // Asking for a family that does not exist yields the font the layout takes when its own family
    // is missing.
    const QFont fallback = layoutFont({QStringLiteral("No Such Family")});
    for (QWidget* w : openEveryWindow()) {
        ASSERT_NE(w, nullptr);
        const QString name = w->objectName();
        EXPECT_TRUE(w->font() == layoutFont())
            << qPrintable(name) << " has " << qPrintable(w->font().toString());
        EXPECT_EQ(overruns(w).join(QStringLiteral("; ")).toStdString(), "") << qPrintable(name);
        // Without the layout's font family, the fallback still fits.
        w->setFont(fallback);
        EXPECT_EQ(overruns(w).join(QStringLiteral("; ")).toStdString(), "")
            << qPrintable(name) << " in " << qPrintable(fallback.toString());
    }
}

TEST_F(Layout, TheLayoutFontHasTheOldWidthsAndAFallbackNoWider) {
    const QFont font = layoutFont();
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(font.pixelSize(), 11);
    // Both fallbacks must be at least 8 px and no more than 2% wider on each typical 100-character
    // description. The first names only a missing family; the second puts a missing family ahead
    // of the layout's. A 500 px line in the layout font allows up to 500 × 51 / 50 = 510 px.
    for (const QFont& other :
         {layoutFont({QStringLiteral("No Such Family")}),
          layoutFont({QStringLiteral("No Such Family"), QStringLiteral("Liberation Sans")})}) {
        EXPECT_GE(other.pixelSize(), 8);
        for (int i = 0; i < 4; ++i) {
            const QString text = typicalDescription(i).left(100);
            EXPECT_LE(QFontMetrics(other).horizontalAdvance(text),
                      QFontMetrics(font).horizontalAdvance(text) * 51 / 50)
                << qPrintable(QFontInfo(other).family()) << ' ' << other.pixelSize() << ": "
                << qPrintable(text);
        }
    }
}

TEST_F(Layout, AListWindowShowsItsWholePageAtTheNormalSize) {
    frmPatchList* list = openList();
    ASSERT_NE(list, nullptr);
    // Each list window opens at the size of the window it comes from, and at that size the page
    // must show whole.
    EXPECT_EQ(list->size(), window->size());
    expectWholePage(list);

    frmOldWendle* old = openOld();
    ASSERT_NE(old, nullptr);
    frmPatchList* oldList = openOldList(old);
    ASSERT_NE(oldList, nullptr);
    EXPECT_EQ(oldList->size(), old->size());
    expectWholePage(oldList);
}

TEST_F(Layout, AListWindowMadeSmallerScrollsItsColumnsTogether) {
    frmPatchList* list = openList();
    ASSERT_NE(list, nullptr);
    // At 500 by 300 the body no longer fits, so both scroll bars of bodyArea must appear.
    list->resize(500, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    const auto* area = list->findChild<QScrollArea*>(QStringLiteral("bodyArea"));
    ASSERT_NE(area, nullptr);
    // The test waits for both bars, since they may show only after the resize has been laid out.
    EXPECT_TRUE(waitFor([area] {
        return area->verticalScrollBar()->isVisible() && area->horizontalScrollBar()->isVisible();
    }));
    EXPECT_EQ(list->txtDescription->height(), frmPatchList::kColumnHeight);  // layout kept
}
