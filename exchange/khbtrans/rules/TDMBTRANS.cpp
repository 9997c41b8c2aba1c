/*
 * Writes the selected delivery notes to an XML file and builds the query for the reconciliation
 * list. The export turns the document view's condition into a named-parameter query, describes the
 * table's columns in a header and then writes one record per row. The reconciliation function runs
 * nothing itself; it hands statement and parameters to its caller.
 */
#include "exchange/khbtrans/rules/TDMBTRANS.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

#include <QDir>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace kh::khbtrans {

int writeBelegkopfXml(kh::db::Connection& conn, const QString& dir, const kh::exchange::DocumentSelection& selection)
{
    const kh::exchange::SqlCondition view = kh::exchange::documentView(kRichtung, kArt, selection);
    QString where = view.where;
    // Renames the placeholders from left to right: "A = ? AND B = ?" becomes "A = :P0 AND B =
    // :P1". Each pass finds the first question mark left, so the condition must contain none
    // besides its placeholders.
    for (int i = 0; i < view.params.size(); ++i)
        where.replace(where.indexOf(u'?'), 1, QStringLiteral(":P%1").arg(i));
    kh::db::Query q(conn);
    q.setSQL(QStringLiteral("SELECT * FROM BELEG WHERE ") + where + QStringLiteral(" ORDER BY BE_NUMMER, BE_LFDNR"));
    for (int i = 0; i < view.params.size(); ++i)
        q.setParam(QStringLiteral("P%1").arg(i), view.params[i]);
    q.Open();
    const std::vector<kh::db::ColumnInfo> columns = conn.catalogue().columns(QStringLiteral("BELEG"));
    const auto isBlob = [](const kh::db::ColumnInfo& c) { return c.fieldType == kh::db::FieldType::Blob; };

    // QSaveFile replaces the target only on commit, so an exception before that leaves an earlier
    // file untouched.
    QSaveFile file(QDir(dir).filePath(kXmlFile));
    if (!file.open(QIODevice::WriteOnly))
        throw kh::exchange::ExchangeError(QStringLiteral("%1 nicht geschrieben").arg(QDir::toNativeSeparators(file.fileName())));
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Database"));
    w.writeStartElement(QStringLiteral("Header"));
    w.writeStartElement(QStringLiteral("Table"));
    w.writeAttribute(QStringLiteral("Name"), QStringLiteral("BELEG"));
    for (const kh::db::ColumnInfo& c : columns) {
        w.writeEmptyElement(QStringLiteral("Field"));
        w.writeAttribute(QStringLiteral("Name"), c.name);
        w.writeAttribute(QStringLiteral("Size"), QString::number(c.length));
        w.writeAttribute(QStringLiteral("DataType"), c.typeName);
        // Memo columns are flagged as blobs too, but their text is still written below; real blobs
        // appear in the header and are left out of the records.
        w.writeAttribute(QStringLiteral("Blob"), isBlob(c) || c.fieldType == kh::db::FieldType::Memo ? QStringLiteral("True")
                                                                                                    : QStringLiteral("False"));
        w.writeAttribute(QStringLiteral("Required"), QStringLiteral("False"));
    }
    w.writeEndElement();   // Table
    w.writeEndElement();   // Header
    w.writeStartElement(QStringLiteral("Records"));
    int nr = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        w.writeStartElement(QStringLiteral("Record"));
        w.writeAttribute(QStringLiteral("Nr"), QString::number(++nr));
        for (const kh::db::ColumnInfo& c : columns) {
            if (isBlob(c))
                continue;
            kh::db::Field* f = q.FindField(c.name);
            w.writeStartElement(QStringLiteral("RecordField"));
            w.writeAttribute(QStringLiteral("Name"), c.name);
            // A column that the query did not deliver is written as an empty element, as the
            // header has already announced it.
            w.writeCharacters(f ? f->asString() : QString());
            w.writeEndElement();
        }
        w.writeEndElement();   // Record
    }
    w.writeEndElement();   // Records
    w.writeEndElement();   // Database
    w.writeEndDocument();
    // After a write error commit is skipped and the temporary file is discarded. An empty
    // selection still yields a file with the header, and 0 is returned.
    if (w.hasError() || !file.commit())
        throw kh::exchange::ExchangeError(QStringLiteral("%1 nicht geschrieben").arg(QDir::toNativeSeparators(file.fileName())));
    return nr;
}

kh::exchange::SqlCondition abgleich(const QDate& von, const QDate& bis, AbgleichSort sort)
{
    static const char* const orders[] = {"BE_NUMMER", "BE_DATUM", "BE_URBELEG", "BE_URDATUM"};
    // Keeps the index inside the table: a sort value of 7 becomes 3 and sorts by BE_URDATUM. The
    // column name comes from this fixed list because SQL cannot bind it as a parameter.
    const int i = std::clamp(int(sort), 0, 3);
    kh::exchange::SqlCondition c;
    // As in the payment queries, where holds the whole statement. BETWEEN includes both days, and
    // a start after the end finds nothing.
    c.where = QStringLiteral("SELECT * FROM BTRANSABGLEICH WHERE BE_DATUM BETWEEN :VON AND :BIS ORDER BY %1, BE_NUMMER")
                  .arg(QLatin1String(orders[i]));
    c.params = {von, bis};
    return c;
}

} // namespace kh::khbtrans
