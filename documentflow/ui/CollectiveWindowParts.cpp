/*
 * Holds small helpers for windows that create documents in bulk: they prepare a grid's model, read
 * its marked rows and word the messages around a run.
 */
#include "documentflow/ui/CollectiveWindowParts.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPushButton>

#include <algorithm>

namespace kh {

// The parent owns the returned model, while the dataset is only referenced. Field names are read
// as Latin-1 but titles as UTF-8, since captions may hold umlauts.
kh::db::DataSetModel* readOnlyModel(kh::db::DataSet& ds, const QList<QPair<const char*, const char*>>& columns,
                                    QObject* parent)
{
    auto* m = new kh::db::DataSetModel(ds, parent);
    m->setReadOnly(true);
    QStringList names;
    for (const auto& c : columns) {
        names << QString::fromLatin1(c.first);
        m->setColumnTitle(QString::fromLatin1(c.first), QString::fromUtf8(c.second));
    }
    m->setColumns(names);
    return m;
}

QList<int> selectedRows(const QAbstractItemView* grid)
{
    QList<int> rows;
    // A view has no selection model before one is set up; the result is then empty. Qt's
    // selectedRows counts a row only when all its columns are selected.
    if (grid->selectionModel())
        for (const QModelIndex& i : grid->selectionModel()->selectedRows())
            rows << i.row();
    // Qt returns the rows in the order of selection, not of the grid.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void reportTablesNotExclusive(QPushButton* start)
{
    showInformation(QStringLiteral("Die Tabellen konnten nicht exclusiv geöffnet werden !") + QStringLiteral("\n")
                    + QStringLiteral("Bitte veranlassen Sie, daß alle die Belegbearbeitung") + QStringLiteral("\n")
                    + QStringLiteral("kurzzeitig beenden !"));
    // Nothing here switches the button on again; that is left to the caller.
    start->setEnabled(false);
}

QString sammelEndeFrage(int anzahl)
{
    return QStringLiteral("Belegerstellung beendet. Es wurden %1 erstellt.").arg(anzahl) + QStringLiteral("\n")
        + QStringLiteral("Wollen Sie die Belege jetzt drucken !");
}

QString sammelEndeMeldung(int anzahl)
{
    return QStringLiteral("Belegerstellung beende. Es wurden %1 erstellt.").arg(anzahl);
}

} // namespace kh
