// KHEXPORT's window as the program makes it, on both engines, by keys,
// drops and buttons; only the login, the file dialogs and the desktop
// handler are replaced.
#include "exchange/khexport/ui/TFrm_Export.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Query.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QXmlStreamReader>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khexport;

namespace {

// Stands in for the message boxes. The constructor registers the object with setPrompts and the
// destructor takes it out again, so one object at a time can answer and it must outlive the
// windows that ask.
class Answers : public Prompts
{
public:
    Answers() { setPrompts(this); }
    ~Answers() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        // A prompt that offers Yes is answered according to ja; one without Yes counts as a plain
        // message and gets OK. The text is recorded in both cases, so a test can check which
        // prompts appeared and in what order.
        if (buttons & PromptYes)
            return ja ? PromptYes : PromptNo;
        return PromptOk;
    }
    QStringList texts;
    bool ja = true;
};

// A file that cannot be opened reads as empty bytes, the same as an empty file. A comparison
// against expected content therefore fails instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members of a zip file and the text of some, read by python's zipfile.
QString zipText(const QString& path, const QString& member)
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c",
                                 "import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "sys.stdout.write(z.read(sys.argv[2]).decode('utf-8'))\n",
                                 path, member});
    // A timeout, a damaged archive or a missing member ends up here. The text returned then starts
    // with "failed: " and carries python's message, so the caller's contains() check fails.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return "failed: " + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Plays a drag onto the middle of the grid. The events go to the viewport because an item view
// receives its drags there, and the drop is sent only if the enter event was accepted, as in a
// real drag.
void drop(QTableWidget* grid, const QString& mime, const QByteArray& data)
{
    QMimeData m;
    m.setData(mime, data);
    const QPoint at = grid->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &m, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    if (!enter.isAccepted())
        return;
    QDropEvent ev(at, Qt::CopyAction | Qt::MoveAction, &m, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &ev);
}

void dropField(QTableWidget* grid, const char* field)
{
    drop(grid, "application/x-kh-exportfeld", field);
}

// Types text into a cell the way the user does: select, type, Enter.
void typeInto(QTableWidget* grid, int row, int column, const QString& text)
{
    // The focus has to be on the grid before the first key, because the editor that key opens is
    // then found through focusWidget(). Without an editor the remaining keys go to the grid
    // itself.
    grid->setFocus();
    grid->setCurrentCell(row, column);
    // The first key opens the cell's editor, the rest go to it.
    QTest::keyClick(grid, text.at(0).toLatin1());
    QWidget* editor = QApplication::focusWidget();
    if (text.size() > 1)
        QTest::keyClicks(editor ? editor : grid, text.mid(1));
    QTest::keyClick(editor ? editor : grid, Qt::Key_Return);
}

// A cell without an item, or in a row that does not exist, reads as an empty string, so callers
// need no null check.
QString cell(QTableWidget* g, int r, int c)
{
    return g->item(r, c) ? g->item(r, c)->text() : QString();
}

// Gives each test a tenant with three tables, three rows in NOTIZEN, recorded prompts and errors,
// and hooks that answer without dialogs. The window itself is created in the test bodies, so it is
// gone before the members here are destroyed.
class ExportWindow : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        // A fatal googletest failure leaves just the function it occurs in. SetUp has to look for
        // it after the base class and again after setUpTenant, or it would go on without a
        // database.
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"NOTIZEN", "KHBASIS", "PROTOKOLL"}, "12-Kunden");
        if (HasFatalFailure())
            return;
        // The values carry the characters that the writers have to treat specially: a semicolon
        // and double quotes here, a comma in the next row, an umlaut in the name. Two rows have
        // the type N and the third has T, so a criterion from N to N gives two of three.
        test::insertRow(db(), "NOTIZEN",
                        {{"NO_TYP", "N"}, {"NO_REFERENZ", 10001}, {"NO_REFERENZ1", QString::fromUtf8("Müller")},
                         {"NO_BETREFF", "Kisten; \"rot\""}, {"NO_GELESEN", true}, {"NO_TERMINDAT", QDate(2024, 3, 15)}});
        test::insertRow(db(), "NOTIZEN",
                        {{"NO_TYP", "N"}, {"NO_REFERENZ", 10002}, {"NO_REFERENZ1", "Maier"}, {"NO_BETREFF", "a,b"},
                         {"NO_GELESEN", false}});
        test::insertRow(db(), "NOTIZEN", {{"NO_TYP", "T"}, {"NO_REFERENZ", 5}});
        // The handler is shared by the whole program and the replacement captures this. TearDown
        // puts the old one back, or a later error would reach a destroyed fixture.
        saved = uiServices().reportError;
        uiServices().reportError = [this](const QString& m, const QString&) { errors << m; };
        // Counts the call and refuses it. A start with valid arguments must not come here, which
        // the first test checks with logins being 0.
        hooks.login = [this](QString&, QString&) { ++logins; return false; };
        // The name for saving has no suffix, so the window has to add ".xml" itself. The hook for
        // opening returns the full name, which makes both point to the same file.
        hooks.saveDefinition = [this](const QString&) { return std::optional<QString>(definition); };
        hooks.openDefinition = [this](const QString&) { return std::optional<QString>(definition + ".xml"); };
        hooks.openDocument = [this](const QString& f) { opened << f; };
        ziel = QDir(tempDir()).filePath("export");
        QDir().mkpath(ziel);
        definition = QDir(tempDir()).filePath("def");
    }
    void TearDown() override
    {
        uiServices().reportError = saved;
        SatelliteTenantTest::TearDown();
    }

    // Uses a real mouse click because the window reacts to itemClicked; making the item current
    // from code would not load the fields. The item is scrolled into view first, since a click
    // outside the visible part would miss it.
    void chooseTable(TFrm_Export& w, const char* table)
    {
        const QList<QListWidgetItem*> items = w.LB_Tables->findItems(table, Qt::MatchFixedString);
        ASSERT_EQ(items.size(), 1) << table;
        w.LB_Tables->scrollToItem(items.first());
        QTest::mouseClick(w.LB_Tables->viewport(), Qt::LeftButton, {},
                          w.LB_Tables->visualItemRect(items.first()).center());
    }
    // Ticks are added to those already set. A name that is not in the list is passed over without
    // a failure.
    void check(TFrm_Export& w, const QStringList& fields)
    {
        for (const QString& f : fields)
            for (QListWidgetItem* item : w.CLB_Felder->findItems(f, Qt::MatchFixedString))
                item->setCheckState(Qt::Checked);
    }

    std::function<void(const QString&, const QString&)> saved;
    // Registers itself when the fixture is constructed, so prompts are caught from the window's
    // constructor on.
    Answers answers;
    QStringList errors, opened;
    int logins = 0;
    ExportWindowHooks hooks;
    QString ziel, definition;
};

// Walks through one long session: choosing, preparing, exporting in five formats, failing, saving
// and loading. The steps build on each other, since the file name, target directory, query result
// and grids carry over from one block to the next.
TEST_P(ExportWindow, PreparedByKeysAndDropsThenExported)
{
    auto w = createExportWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(w->created());
    w->show();
    // Key and focus checks depend on an active window, because QApplication::focusWidget() follows
    // the active one. The test therefore stops here if activation does not come.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(w->activate()) << errors.join('\n').toStdString();
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Daten-Export - Obsthof Müller - ANNA"));
    EXPECT_EQ(w->SP_User->text(), "ANNA");
    EXPECT_EQ(w->DE_ZielVZ->text(), dm->ExportVerzeichnis);
    QStringList tables;
    for (int i = 0; i < w->LB_Tables->count(); ++i)
        tables << w->LB_Tables->item(i)->text().toUpper();
    EXPECT_TRUE(tables.contains("NOTIZEN"));
    EXPECT_FALSE(tables.contains("USERTABLE"));
    EXPECT_FALSE(w->BB_Export->isEnabled());
    EXPECT_FALSE(w->SB_Export->isEnabled());
    // Replaces the directory taken from the tenant's settings, so that the exports land in the
    // test's temporary directory.
    w->DE_ZielVZ->setText(ziel);

    chooseTable(*w, "NOTIZEN");
    EXPECT_EQ(w->Ed_FileName->text().toUpper(), "EX_NOTIZEN");
    ASSERT_EQ(w->CLB_Felder->count(), 15);
    check(*w, {"NO_REFERENZ", "NO_REFERENZ1", "NO_BETREFF", "NO_GELESEN", "NO_TERMINDAT"});
    w->CLB_Felder->setFocus();
    EXPECT_EQ(w->StatusBar->currentMessage(),
              "Felder per Drag and Drop in die Selektions- oder Sortierkriterien ziehen");

    // Only fields of the field list are taken; a field already there is not taken twice.
    drop(w->DG_SELEKT, "text/plain", "NO_TEXT");
    // The foreign format is already refused at the enter event, so no drop follows and the first
    // cell stays empty.
    EXPECT_EQ(cell(w->DG_SELEKT, 0, 0), "");
    dropField(w->DG_SELEKT, "NO_TYP");
    dropField(w->DG_SELEKT, "NO_TYP");
    EXPECT_EQ(w->DG_SELEKT->rowCount(), 1);
    EXPECT_EQ(cell(w->DG_SELEKT, 0, 0), "NO_TYP");
    // Enter goes to the next column and from the last back to column 1.
    typeInto(w->DG_SELEKT, 0, 1, "N");
    EXPECT_EQ(w->DG_SELEKT->currentColumn(), 2);
    // The grid has columns 0 to 2, and column 0 holds the field name. Enter goes from 1 to 2 and
    // from 2 back to 1; Shift+Enter goes from 1 backwards to 2.
    typeInto(w->DG_SELEKT, 0, 2, "N");
    EXPECT_EQ(w->DG_SELEKT->currentColumn(), 1);
    QTest::keyClick(w->DG_SELEKT, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w->DG_SELEKT->currentColumn(), 2);
    EXPECT_EQ(cell(w->DG_SELEKT, 0, 1), "N");
    EXPECT_EQ(cell(w->DG_SELEKT, 0, 2), "N");
    // A second criterion without "Von" stays out of the statement.
    dropField(w->DG_SELEKT, "NO_BETREFF");
    typeInto(w->DG_SELEKT, 1, 2, "zzz");

    dropField(w->DG_SORT, "NO_REFERENZ");
    typeInto(w->DG_SORT, 0, 1, "D");
    // The typed letter is replaced by the full word once the editor has stored it, and an upper
    // case D counts like a lower case one.
    EXPECT_EQ(cell(w->DG_SORT, 0, 1), "absteigend");
    EXPECT_EQ(w->StatusBar->currentMessage(), "a = aufsteigend, d = absteigend");
    typeInto(w->DG_SORT, 0, 1, "a");
    EXPECT_EQ(cell(w->DG_SORT, 0, 1), "aufsteigend");

    // Enter elsewhere moves to the next control.
    w->Ed_FileName->setFocus();
    QTest::keyClick(w->LB_Tables, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), w->LB_Tables);

    w->BB_STart->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(answers.texts.last(), "Datenaufbereitung beendet (Ergebnistabelle)!\nStarten Sie den EXPORT");
    EXPECT_EQ(w->PG1->currentIndex(), 1);
    // The fields stand in the alphabetical order of the sorted list, not in the order in which
    // they were ticked. NO_TYP is a criterion without being exported, and its two values appear as
    // parameters named after the field.
    EXPECT_EQ(w->SQL_Memo->toPlainText(),
              "SELECT \nNO_BETREFF\n,\nNO_GELESEN\n,\nNO_REFERENZ\n,\nNO_REFERENZ1\n,\nNO_TERMINDAT\nFROM NOTIZEN \n"
              "WHERE\nNO_TYP BETWEEN :VONNO_TYP AND :BISNO_TYP\nORDER BY\nNO_REFERENZ ASC");
    EXPECT_EQ(w->DBG_Export->model()->rowCount(), 2);
    EXPECT_TRUE(w->BB_Export->isEnabled());
    EXPECT_TRUE(w->SB_Export->isEnabled());
    EXPECT_FALSE(w->BB_STart->isEnabled());
    EXPECT_FALSE(w->SB_Save->isEnabled());
    EXPECT_EQ(w->SQL_Memo->height(), 0);
    // The first double click opens the statement to 200 pixels and the second closes it to 0
    // again.
    QTest::mouseDClick(w->PN_Grid, Qt::LeftButton);
    EXPECT_EQ(w->SQL_Memo->height(), 200);
    QTest::mouseDClick(w->PN_Grid, Qt::LeftButton);
    EXPECT_EQ(w->SQL_Memo->height(), 0);

    // The text file, byte for byte the hand-written one (the fields in the list's order).
    w->PC1->setCurrentIndex(1);
    // Entry 1 is the CSV file, and button 0 of the separators is the comma.
    w->cb_Texttyp->setCurrentIndex(1);
    EXPECT_EQ(w->LB_DTyp->text(), ".CSV");
    w->RG_Trenn->button(0)->click();
    w->cb_textColumn->setChecked(true);
    // Answering No must leave no file behind. If it did, the next run would end with the refusal
    // for an existing target instead of "Export beendet !".
    answers.ja = false;
    w->BB_Export->trigger();
    EXPECT_EQ(answers.texts.last(), "Wollen Sie mit dem Export beginnen ?");
    answers.ja = true;
    w->BB_Export->trigger();
    const QString csv = QDir(ziel).filePath("EX_NOTIZEN.CSV");
    EXPECT_EQ(answers.texts.last(), "Export beendet !");
    QFile fixture(QStringLiteral(KH_SOURCE_DIR "/exchange/khexport/tests/fixtures/fenster-komma.csv"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(readFile(csv), fixture.readAll());
    // Once more onto the same name: only the refusal, the file unchanged.
    const QByteArray before = readFile(csv);
    answers.texts.clear();
    w->BB_Export->trigger();
    EXPECT_EQ(answers.texts, (QStringList{"Wollen Sie mit dem Export beginnen ?",
                                          "Zieltabelle schon vorhanden - Abbruch !"}));
    EXPECT_EQ(readFile(csv), before);
    w->SB_Export->trigger();
    EXPECT_EQ(opened, QStringList{csv});

    // Workbook and document across, HTML without the header row.
    w->PC1->setCurrentIndex(2);
    // Entry 1 of the orientation lists is landscape, for the workbook as for the document further
    // down.
    w->cb_ExcelAusrichtung->setCurrentIndex(1);
    EXPECT_EQ(w->LB_DTyp->text(), ".XLSX");
    w->BB_Export->trigger();
    const QString xlsx = QDir(ziel).filePath("EX_NOTIZEN.XLSX");
    EXPECT_TRUE(zipText(xlsx, "xl/sharedStrings.xml").contains(QString::fromUtf8("Müller")));
    EXPECT_TRUE(zipText(xlsx, "xl/worksheets/sheet1.xml").contains("orientation=\"landscape\""));
    w->PC1->setCurrentIndex(3);
    w->cb_WordAusrichtung->setCurrentIndex(1);
    w->BB_Export->trigger();
    const QString docx = QDir(ziel).filePath("EX_NOTIZEN.DOCX");
    const QString document = zipText(docx, "word/document.xml");
    EXPECT_TRUE(document.contains(QString::fromUtf8("<w:t xml:space=\"preserve\">Müller</w:t>"))) << document.toStdString();
    EXPECT_TRUE(document.contains("w:orient=\"landscape\""));
    w->PC1->setCurrentIndex(4);
    EXPECT_EQ(w->LB_DTyp->text(), ".HTM");
    w->ed_HTMLTitel->setText("Notizen & mehr");
    w->BB_Export->trigger();
    const QByteArray html = readFile(QDir(ziel).filePath("EX_NOTIZEN.HTM"));
    EXPECT_TRUE(html.contains("<title>Notizen &amp; mehr</title>"));
    // The box for the column headings was never ticked, so the table must hold data cells alone.
    EXPECT_FALSE(html.contains("<th>"));
    EXPECT_TRUE(html.contains("<td>Maier</td>"));
    w->PC1->setCurrentIndex(5);
    EXPECT_EQ(w->LB_DTyp->text(), ".XML");
    w->BB_Export->trigger();
    QXmlStreamReader xml(readFile(QDir(ziel).filePath("EX_NOTIZEN.XML")));
    QStringList cells;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"cell")
            cells << xml.readElementText();
    EXPECT_FALSE(xml.hasError());
    // Two records with five fields give ten cells. The second record has no NO_TERMINDAT, so an
    // empty value must still produce its cell.
    EXPECT_EQ(cells.size(), 10);
    // NO_BETREFF is the first field in the list, and the ascending sort puts record 10001 before
    // 10002.
    EXPECT_EQ(cells.value(0), "Kisten; \"rot\"");
    w->Ed_FileName->setText("fehlt");
    answers.texts.clear();
    w->SB_Export->trigger();
    EXPECT_EQ(answers.texts, QStringList{QDir::toNativeSeparators(QDir(ziel).filePath("fehlt.XML")) + " nicht gefunden"});
    // A name made of a blank counts as no name. The message appears and the focus goes to the name
    // field, so the user can type at once.
    w->Ed_FileName->setText(" ");
    w->BB_Export->trigger();
    EXPECT_EQ(answers.texts.last(), "Geben Sie einen Dateinamen ein ! !");
    EXPECT_EQ(QApplication::focusWidget(), w->Ed_FileName);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A target that cannot be written: the error to the handler, no closing message, no file.
    w->Ed_FileName->setText("EX_NOTIZEN");
    w->DE_ZielVZ->setText(QDir(ziel).filePath("fehlt"));
    answers.texts.clear();
    w->BB_Export->trigger();
    // The question is still asked, but the error leaves the export before its closing message, so
    // one prompt and one reported error remain.
    EXPECT_EQ(answers.texts, QStringList{"Wollen Sie mit dem Export beginnen ?"});
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(ziel).filePath("fehlt")));
    errors.clear();
    w->DE_ZielVZ->setText(ziel);

    // What the window system does shows in the status bar.
    w->move(w->pos() + QPoint(10, 10));
    EXPECT_EQ(w->StatusBar->currentMessage(), "Move");
    w->resize(w->size() + QSize(10, 10));
    EXPECT_EQ(w->StatusBar->currentMessage(), "Size");

    // A definition saved, the choice changed, the definition loaded back.
    w->PG1->setCurrentIndex(0);
    // Tab 1 and separator 0 go into the definition. Table, tab and separator are then all changed,
    // so the checks after loading cannot pass on leftovers.
    w->PC1->setCurrentIndex(1);
    w->SB_Save->trigger();
    ASSERT_TRUE(QFile::exists(definition + ".xml"));
    chooseTable(*w, "KHBASIS");
    w->PC1->setCurrentIndex(0);
    w->RG_Trenn->button(2)->click();
    w->SB_LAden->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(w->LB_Tables->currentItem()->text().toUpper(), "NOTIZEN");
    EXPECT_EQ(w->auswahl().felder, (QStringList{"NO_BETREFF", "NO_GELESEN", "NO_REFERENZ", "NO_REFERENZ1",
                                                "NO_TERMINDAT"}));
    EXPECT_EQ(cell(w->DG_SELEKT, 0, 0), "NO_TYP");
    // The row with just an upper limit was left out of the statement but is kept in the
    // definition, because the grids are saved as they stand.
    EXPECT_EQ(cell(w->DG_SELEKT, 1, 2), "zzz");
    EXPECT_EQ(cell(w->DG_SORT, 0, 1), "aufsteigend");
    EXPECT_EQ(w->PC1->currentIndex(), 1);
    EXPECT_EQ(w->RG_Trenn->checkedId(), 0);

    // A criterion the field's type cannot take: the tagged reason, the result closed.
    typeInto(w->DG_SELEKT, 1, 1, "12a");
    // The field name is changed directly in the cell, so the numeric NO_REFERENZ now has the lower
    // limit "12a".
    w->DG_SELEKT->item(1, 0)->setText("NO_REFERENZ");
    w->BB_STart->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("EXP-(20) \"12a\"")) << errors[0].toStdString();
    EXPECT_FALSE(w->Qy_Quelle().Active());
    EXPECT_FALSE(w->BB_Export->isEnabled());

    // The minus buttons: the current row goes; the only row is emptied.
    w->DG_SELEKT->setCurrentCell(1, 0);
    // The first click removes row 1, the second empties the row that is left. A grid never shrinks
    // below one row this way.
    w->BT_SelektMinus->click();
    w->BT_SelektMinus->click();
    EXPECT_EQ(w->DG_SELEKT->rowCount(), 1);
    EXPECT_EQ(cell(w->DG_SELEKT, 0, 0), "");
}

TEST_P(ExportWindow, ADefinitionOfAMissingTableKeepsTheTableAndSavingNeedsOne)
{
    auto w = createExportWindow(*dm, {"4", "ANNA"}, hooks);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(w->activate());
    answers.texts.clear();
    // No table has been chosen yet, so the message must come before the file hook is used and no
    // file may be written.
    w->SB_Save->trigger();
    EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8("Wählen Sie erst eine Tabelle aus !")});
    EXPECT_FALSE(QFile::exists(definition + ".xml"));

    chooseTable(*w, "NOTIZEN");
    check(*w, {"NO_TYP"});
    QFile f(definition + ".xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A grid is stored as its column count, its row count and then its cells column by column.
    // "3,2,Feldname,FEHLT,Von,1,Bis," is therefore a header of Feldname, Von, Bis above one row of
    // FEHLT, 1 and an empty cell. TYP 5 is the XML tab and TRENN -1 means no separator.
    f.write("<?xml version=\"1.0\"?>\n<Configuration><Frm_Export><TABELLE>WEG</TABELLE><FELDER>NO_TEXT</FELDER>"
            "<SELEKT>3,2,Feldname,FEHLT,Von,1,Bis,</SELEKT><SORT>2,2,Feldname,NO_TYP,Sortierfolge,Absteigend</SORT>"
            "<TYP>5</TYP><TRENN>-1</TRENN></Frm_Export></Configuration>");
    f.close();
    w->SB_LAden->trigger();
    EXPECT_EQ(w->LB_Tables->currentItem()->text().toUpper(), "NOTIZEN");
    // The unknown table WEG leaves NOTIZEN and its ticks in place, so the loaded NO_TEXT joins the
    // NO_TYP ticked before.
    EXPECT_EQ(w->auswahl().felder, (QStringList{"NO_TEXT", "NO_TYP"}));
    EXPECT_EQ(cell(w->DG_SELEKT, 0, 0), "FEHLT");
    EXPECT_EQ(w->PC1->currentIndex(), 5);
    EXPECT_EQ(w->LB_DTyp->text(), ".XML");
    // The row naming a field the table lacks does not reach the statement; "Absteigend" sorts up.
    w->BB_STart->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(w->SQL_Memo->toPlainText().contains("WHERE"));
    EXPECT_TRUE(w->SQL_Memo->toPlainText().endsWith("ORDER BY\nNO_TYP ASC"));
    // Without a WHERE all three rows of NOTIZEN come back, the one of type T included.
    EXPECT_EQ(w->DBG_Export->model()->rowCount(), 3);
}

TEST_P(ExportWindow, OpensCentredOnTheScreen)
{
    auto w = createExportWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(w->created());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Compares the centre of the frame, title bar included, with the centre of the area the
    // desktop leaves free. Four pixels of difference are allowed in each direction.
    const QPoint mitte = w->screen()->availableGeometry().center();
    const QPoint fenster = w->frameGeometry().center();
    EXPECT_LE(std::abs(fenster.x() - mitte.x()), 4) << fenster.x() << " " << mitte.x();
    EXPECT_LE(std::abs(fenster.y() - mitte.y()), 4) << fenster.y() << " " << mitte.y();
}

TEST_P(ExportWindow, StartWithoutArgumentsEnds)
{
    auto w = createExportWindow(*dm, {}, hooks);
    // The window object exists even after a failed start, so callers have to ask created() before
    // they show it.
    EXPECT_FALSE(w->created());
    EXPECT_EQ(answers.texts.value(0), "Programm kann nur aus KISTENHOF gestartet werden !");
}

KH_INSTANTIATE_DB_TEST(ExportWindow);

} // namespace
