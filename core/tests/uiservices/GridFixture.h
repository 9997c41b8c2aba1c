/*
 * Builds a small in-memory table, a model over it and a grid showing that model, for the grid
 * tests to share. The three depend on one another in that order, so they are set up in it and
 * taken down in reverse. fixtureBytes loads the files that exports are compared with.
 */
#pragma once
// A grid as windows have it: a dataset model with titles and display
// formats, one column moved and one hidden by the window's design.

#include "core/db/DataSetModel.h"
#include "core/db/MemTable.h"
#include "core/ui/DBGrid.h"

#include <QDate>
#include <QFile>
#include <QHeaderView>

#include <memory>

namespace kh::test {

struct FixtureGrid
{
    kh::db::MemTable table;
    std::unique_ptr<kh::db::DataSetModel> model;
    std::unique_ptr<kh::DBGrid> grid;

    explicit FixtureGrid(QWidget* parent = nullptr)
    {
        using kh::db::FieldType;
        table.addField("NAME", FieldType::String, 40);
        table.addField("BETRAG", FieldType::Float);
        table.addField("DATUM", FieldType::Date);
        table.addField("BEMERKUNG", FieldType::String, 40);
        table.addField("AKTIV", FieldType::Boolean);
        table.addField("INTERN", FieldType::String, 10);
        // The values follow the order of the addField calls. They carry umlauts, quotes, a
        // separator, markup characters, a line break and two nulls, so that escaping is put to the
        // test.
        table.setInitialRows({
            {QString::fromUtf8("Müller"), 1234.5, QDate(2024, 3, 15), "Kisten; Paletten", true, "x"},
            {"Maier \"Obst\"", 2.0, QVariant(), QVariant(), false, "y"},
            {QString::fromUtf8("Zoë & <Söhne>"), -0.5, QDate(2024, 12, 31), "zwei\nZeilen", true, "z"},
        });
        table.Open();
        table.FieldByName("BETRAG").setDisplayFormat("#,##0.0");
        model = std::make_unique<kh::db::DataSetModel>(table);
        for (auto [field, title] : {std::pair{"NAME", "Name"}, {"BETRAG", "Betrag"}, {"DATUM", "Datum"},
                                    {"BEMERKUNG", "Bemerkung"}, {"AKTIV", "Aktiv"}, {"INTERN", "Intern"}})
            model->setColumnTitle(field, title);
        // A parent must outlive the fixture: destroyed first, it would delete the grid that the
        // unique_ptr still owns.
        grid = std::make_unique<kh::DBGrid>(parent);
        grid->setObjectName("DBGrid1");
        grid->setModel(model.get());
        // Design: the date before the amount, the internal column hidden.
        grid->horizontalHeader()->moveSection(2, 1);
        // This takes the model's column number, 5 for INTERN, while moveSection above takes places
        // on screen.
        grid->setColumnHidden(5, true);
    }
    ~FixtureGrid()
    {
        // The grid uses the model and the model uses the table, so the user goes before what it
        // uses.
        grid.reset();
        model.reset();
    }
};

inline QByteArray fixtureBytes(const char* name)
{
    QFile f(QStringLiteral(KH_SOURCE_DIR "/core/tests/uiservices/fixtures/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kh::test
