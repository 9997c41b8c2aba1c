// The grid model and the data-aware controls over a dataset.

#include "core/db/DataSetModel.h"
#include "core/db/MemTable.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataBinder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>

using namespace kh::db;

namespace {

void typeInto(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

struct Fixture
{
    MemTable t;
    Fixture()
    {
        t.addField("NAME", FieldType::String, 20);
        t.addField("AKTIV", FieldType::Boolean);
        t.addField("DATUM", FieldType::Date);
        t.addField("ART", FieldType::String, 1);
        t.setInitialRows({{"Anton", true, QDate(2024, 1, 2), "K"}, {"Berta", false, QVariant(), "L"}});
        t.Open();
    }
};

TEST(DataBinder, ControlsFollowTheRecordAndTypingEdits)
{
    Fixture f;
    QLineEdit name;
    QCheckBox aktiv;
    QDateEdit datum;
    datum.setMinimumDate(QDate(1900, 1, 1));
    QComboBox art;
    art.addItem("Kunde", "K");
    art.addItem("Lieferant", "L");
    kh::DataBinder binder(f.t);
    binder.bind(&name, "NAME");
    binder.bind(&aktiv, "AKTIV");
    binder.bind(&datum, "DATUM");
    binder.bind(&art, "ART");
    EXPECT_EQ(name.text(), "Anton");
    EXPECT_TRUE(aktiv.isChecked());
    EXPECT_EQ(datum.date(), QDate(2024, 1, 2));
    EXPECT_EQ(art.currentIndex(), 0);
    f.t.Next();
    EXPECT_EQ(name.text(), "Berta");
    EXPECT_FALSE(aktiv.isChecked());
    EXPECT_EQ(datum.date(), datum.minimumDate());   // null date
    EXPECT_EQ(art.currentIndex(), 1);

    name.setFocus();
    name.selectAll();
    typeInto(&name, "Bernd");
    EXPECT_EQ(f.t.State(), DataSetState::Edit);
    EXPECT_EQ(f.t.FieldByName("NAME").asString(), "Bernd");
    aktiv.setChecked(true);
    EXPECT_TRUE(f.t.FieldByName("AKTIV").asBoolean());
    f.t.Cancel();
    EXPECT_EQ(name.text(), "Berta");
    EXPECT_FALSE(aktiv.isChecked());

    // A number typed key by key keeps its decimal comma.
    MemTable zahlen;
    zahlen.addField("FAKTOR", FieldType::Float);
    zahlen.setInitialRows({{1.0}});
    zahlen.Open();
    QLineEdit faktor;
    kh::DataBinder zahlBinder(zahlen);
    zahlBinder.bind(&faktor, "FAKTOR");
    faktor.selectAll();
    typeInto(&faktor, "0,8");
    EXPECT_EQ(faktor.text(), "0,8");
    EXPECT_DOUBLE_EQ(zahlen.FieldByName("FAKTOR").asFloat(), 0.8);
    zahlen.Post();
    EXPECT_EQ(faktor.text(), "0,8");

    // without auto-edit, typing into a browsed record changes nothing
    binder.setAutoEdit(false);
    typeInto(&name, "x");
    EXPECT_EQ(f.t.State(), DataSetState::Browse);
    EXPECT_EQ(name.text(), "Berta");
}

TEST(DataBinder, ADateTypedIntoAnEmptyDateEditIsStored)
{
    // With or without the dots, and a one-digit day or month closed by its dot.
    for (const char* eingabe : {"15.03.2026", "15032026", "1.3.2026"}) {
        Fixture f;
        f.t.Next(); // Berta: no date
        QDateEdit datum;
        datum.setDisplayFormat("dd.MM.yyyy");
        datum.setMinimumDate(QDate(1899, 12, 30));
        kh::DataBinder binder(f.t);
        binder.bind(&datum, "DATUM");
        ASSERT_EQ(datum.date(), datum.minimumDate());
        typeInto(&datum, QString::fromLatin1(eingabe));
        const QDate erwartet = eingabe[1] == '.' ? QDate(2026, 3, 1) : QDate(2026, 3, 15);
        EXPECT_EQ(datum.text(), erwartet.toString("dd.MM.yyyy")) << eingabe;
        EXPECT_EQ(f.t.FieldByName("DATUM").asDate(), erwartet) << eingabe;
        f.t.Post();
        EXPECT_EQ(datum.date(), erwartet) << eingabe;

        // A stored date is typed over from its day on.
        datum.setSelectedSection(QDateTimeEdit::DaySection);
        typeInto(&datum, "02.11.2025");
        EXPECT_EQ(f.t.FieldByName("DATUM").asDate(), QDate(2025, 11, 2)) << eingabe;
    }
}

TEST(DataBinder, ADateTypedWhereAClickLeftTheCursorTypesOverTheDate)
{
    // A click leaves the cursor in the text without a selected part: before
    // the day, in the month, inside the year, behind the year.
    for (const int cursor : {0, 4, 8, 10}) {
        Fixture f;
        QDateEdit datum;
        datum.setDisplayFormat("dd.MM.yyyy");
        datum.setMinimumDate(QDate(1899, 12, 30));
        kh::DataBinder binder(f.t);
        binder.bind(&datum, "DATUM");
        datum.setDate(QDate(2026, 1, 1));
        QLineEdit* inner = datum.findChild<QLineEdit*>();
        ASSERT_TRUE(inner);
        ASSERT_EQ(inner->text(), "01.01.2026");
        inner->setCursorPosition(cursor);
        ASSERT_FALSE(inner->hasSelectedText());
        typeInto(&datum, "17.12.2026");
        EXPECT_EQ(f.t.FieldByName("DATUM").asDate(), QDate(2026, 12, 17)) << cursor;
    }
}

TEST(DataBinder, TypingADecimalNumberKeepsTheTextAndStoresTheNumber)
{
    // Shown back after each key as the field formats it, "1," would turn
    // into "1,00" and the following keys land behind it.
    for (FieldType type : {FieldType::Float, FieldType::Currency}) {
        MemTable t;
        t.addField("PREIS", type);
        t.setInitialRows({{1.0}});
        t.Open();
        QLineEdit preis;
        kh::DataBinder binder(t);
        binder.bind(&preis, "PREIS");
        preis.selectAll();
        typeInto(&preis, "1,99");
        EXPECT_EQ(preis.text(), "1,99");
        EXPECT_DOUBLE_EQ(t.FieldByName("PREIS").asFloat(), 1.99);
        t.Post();
        EXPECT_EQ(preis.text(), "1,99");
    }
}

TEST(DataBinder, ALockedControlStaysLockedWhileTheRecordsChange)
{
    Fixture f;
    QLineEdit name;
    QComboBox art;
    art.addItem("Kunde", "K");
    art.addItem("Lieferant", "L");
    kh::DataBinder binder(f.t);
    binder.bind(&name, "NAME");
    binder.bind(&art, "ART");
    binder.setLocked(&name, true);
    binder.setLocked(&art, true);
    for (int schritt = 0; schritt < 2; ++schritt) {
        EXPECT_TRUE(name.isReadOnly());
        EXPECT_FALSE(art.isEnabled());
        f.t.Next();
        binder.refresh();
    }
    EXPECT_EQ(name.text(), "Berta");
    binder.setLocked(&name, false);
    binder.setLocked(&art, false);
    EXPECT_FALSE(name.isReadOnly());
    EXPECT_TRUE(art.isEnabled());
}

TEST(DataSetModel, ShowsRowsEditsAndSorts)
{
    Fixture f;
    DataSetModel m(f.t);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), "Berta");
    EXPECT_EQ(m.data(m.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(m.setData(m.index(1, 0), "Zora"));
    EXPECT_EQ(f.t.State(), DataSetState::Browse);
    EXPECT_EQ(f.t.FieldByName("NAME").asString(), "Zora");
    m.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), "Zora");
    EXPECT_EQ(f.t.FieldByName("NAME").asString(), "Zora");   // the cursor stays on its row
    f.t.Append();
    f.t.FieldByName("NAME").setValue("Neu");
    f.t.Post();
    EXPECT_EQ(m.rowCount(), 3);
}

TEST(DataSetModel, ANumberTypedIntoAGridCellKeepsItsDecimalComma)
{
    // Whatever the machine's language: here one whose decimal point is a dot.
    const QLocale vorher;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MemTable t;
    t.addField("RABATT", FieldType::Float);
    t.addField("PREIS", FieldType::Float);
    t.setInitialRows({{0.0, 1.255}});
    t.Open();
    DataSetModel m(t);
    kh::DBGrid grid;
    grid.setModel(&m);
    QAbstractItemDelegate* d = grid.itemDelegate();
    struct Fall { int spalte; const char* gezeigt; const char* getippt; double erwartet; };
    for (const Fall& fall : {Fall{0, "0", "1,49", 1.49}, Fall{1, "1,255", "1500,125", 1500.125}}) {
        const QModelIndex i = m.index(0, fall.spalte);
        QWidget* editor = d->createEditor(grid.viewport(), QStyleOptionViewItem(), i);
        ASSERT_TRUE(editor);
        d->setEditorData(editor, i);
        auto* e = qobject_cast<QLineEdit*>(editor);
        ASSERT_TRUE(e) << fall.getippt;
        EXPECT_EQ(e->text(), fall.gezeigt);
        e->selectAll();
        typeInto(e, fall.getippt);
        d->setModelData(editor, &m, i);
        EXPECT_DOUBLE_EQ(t.fields(fall.spalte).asFloat(), fall.erwartet) << fall.getippt;
        delete editor;
    }
    QLocale::setDefault(vorher);
}

// A record being inserted shows in the grid where it goes, is typed into
// without being posted, and is posted or dropped as its row is left.
TEST(DataSetModel, ShowsTheRecordBeingInsertedAsARowOfItsOwn)
{
    Fixture f;
    DataSetModel m(f.t);
    m.setColumns({"NAME"});
    kh::DBGrid grid;
    grid.setModel(&m);
    const auto names = [&] {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.data(m.index(r, 0)).toString();
        return out.join(u'|');
    };
    const auto stored = [&] {
        QStringList out;
        for (f.t.First(); !f.t.Eof(); f.t.Next())
            out << f.t.FieldByName("NAME").asString();
        return out.join(u'|');
    };

    // appended: a last row, current in the grid, typed into without a post
    grid.setCurrentIndex(m.index(1, 0));
    f.t.moveTo(1);
    f.t.Append();
    EXPECT_EQ(names(), "Anton|Berta|");
    EXPECT_EQ(m.newRecordRow(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_TRUE(m.flags(m.index(2, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.setData(m.index(2, 0), "Cäsar"));
    EXPECT_EQ(f.t.State(), DataSetState::Insert);
    EXPECT_EQ(names(), "Anton|Berta|Cäsar");
    // leaving the row posts it where it stands
    grid.setCurrentIndex(m.index(0, 0));
    EXPECT_EQ(f.t.State(), DataSetState::Browse);
    EXPECT_EQ(m.newRecordRow(), -1);
    EXPECT_EQ(names(), "Anton|Berta|Cäsar");
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // inserted before the current row, which still shows as stored; left
    // untouched, it goes away again
    f.t.moveTo(1);
    f.t.Insert();
    EXPECT_EQ(names(), "Anton||Berta|Cäsar");
    EXPECT_EQ(m.dataSetRow(2), 1);
    EXPECT_EQ(m.dataSetRow(1), -1);
    EXPECT_EQ(m.modelRow(1), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid.currentIndex().row(), 1);
    grid.setCurrentIndex(m.index(3, 0));
    EXPECT_EQ(f.t.State(), DataSetState::Browse);
    EXPECT_EQ(names(), "Anton|Berta|Cäsar");
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(stored(), "Anton|Berta|Cäsar");

    // typing into another row posts the new record first; the change goes
    // to the row that was typed into
    f.t.First();
    f.t.Insert();
    m.setData(m.index(0, 0), "Null");
    EXPECT_TRUE(m.setData(m.index(2, 0), "Bruno"));
    EXPECT_EQ(stored(), "Null|Anton|Bruno|Cäsar");
    EXPECT_EQ(names(), "Null|Anton|Bruno|Cäsar");

    // cancelled by the program: the row goes
    f.t.Append();
    m.setData(m.index(4, 0), "Weg");
    f.t.Cancel();
    EXPECT_EQ(names(), "Null|Anton|Bruno|Cäsar");
}

TEST(DataSetModel, ANewRecordThatCannotBePostedKeepsTheGridOnItsRow)
{
    Fixture f;
    f.t.BeforePost = [](DataSet& ds) {
        if (ds.FieldByName("NAME").asString().isEmpty())
            throw Abort();
    };
    DataSetModel m(f.t);
    kh::DBGrid grid;
    grid.setModel(&m);
    f.t.Append();
    QCoreApplication::processEvents();
    grid.setCurrentIndex(m.index(2, 3));
    m.setData(m.index(2, 3), "K");   // typed, but no name
    grid.setCurrentIndex(m.index(0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.t.State(), DataSetState::Insert);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(grid.currentIndex().column(), 3);
    m.setData(m.index(2, 0), "Dora");
    grid.setCurrentIndex(m.index(0, 0));
    EXPECT_EQ(f.t.State(), DataSetState::Browse);
    EXPECT_EQ(f.t.RecordCount(), 3);
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), "Dora");
}

} // namespace
