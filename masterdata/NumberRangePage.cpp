/*
 * Moves the number ranges between the table and the lines of the parameter page and checks them.
 * nummernZeilen supplies the lines with zero numbers, NummernLesen fills them from the table and
 * NummernSchreiben puts them back; both find a row's line through nummernZeilePasst. The two
 * checks only return the offending lines and change nothing, so the caller decides what to do with
 * them before storing.
 */
#include "masterdata/NumberRangePage.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"

namespace kh {

// TYP and ART together identify a line: "L" as ART is the delivery notes of purchase or sales,
// while "L" as TYP is the suppliers.
QList<NummernZeile> nummernZeilen()
{
    const QString we = QStringLiteral("Wareneingang");
    const QString wa = QStringLiteral("Warenausgang");
    const QString st = QStringLiteral("Stammdaten");
    return {
        {we, QStringLiteral("Bestellungen"), QStringLiteral("E"), QStringLiteral("B")},
        {we, QStringLiteral("Lieferscheine"), QStringLiteral("E"), QStringLiteral("L")},
        {we, QStringLiteral("Rechnung"), QStringLiteral("E"), QStringLiteral("R")},
        {we, QStringLiteral("Gutschrift"), QStringLiteral("E"), QStringLiteral("G")},
        {we, QStringLiteral("Reklamation"), QStringLiteral("E"), QStringLiteral("K")},
        {wa, QStringLiteral("Angebote"), QStringLiteral("V"), QStringLiteral("N")},
        {wa, QStringLiteral("Aufträge"), QStringLiteral("V"), QStringLiteral("F")},
        {wa, QStringLiteral("Lieferscheine"), QStringLiteral("V"), QStringLiteral("L")},
        {wa, QStringLiteral("Rechnung"), QStringLiteral("V"), QStringLiteral("R")},
        {wa, QStringLiteral("Gutschrift"), QStringLiteral("V"), QStringLiteral("G")},
        {wa, QStringLiteral("Reklamation"), QStringLiteral("V"), QStringLiteral("K")},
        {st, QStringLiteral("Lieferanten"), QStringLiteral("L"), QString()},
        {st, QStringLiteral("Kunden"), QStringLiteral("K"), QString()},
        {QString(), QStringLiteral("Partienummer"), QStringLiteral("P"), QString()},
    };
}

bool nummernZeilePasst(const NummernZeile& z, const QString& typ, const QString& art)
{
    // The table's values are trimmed and put in upper case before comparing; the line's own codes
    // must therefore be upper case without blanks.
    const QString t = typ.trimmed().toUpper();
    if (t != z.typ)
        return false;
    // These types have one range each, so whatever stands in ART is ignored.
    if (t == u"L" || t == u"K" || t == u"P")
        return true;
    return art.trimmed().toUpper() == z.art;
}

void NummernLesen(kh::db::DataSet& q, QList<NummernZeile>& zeilen)
{
    try {
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const QString typ = q.FieldByName(QStringLiteral("TYP")).asString();
            const QString art = q.FieldByName(QStringLiteral("ART")).asString();
            // A line without a row in the table keeps the numbers it came with.
            for (NummernZeile& z : zeilen) {
                if (!nummernZeilePasst(z, typ, art))
                    continue;
                z.von = q.FieldByName(QStringLiteral("VON")).asInteger();
                z.bis = q.FieldByName(QStringLiteral("BIS")).asInteger();
                z.lfd = q.FieldByName(QStringLiteral("LFD")).asInteger();
            }
        }
    } catch (...) {
        q.Close();
        throw;
    }
    q.Close();
}

void NummernSchreiben(kh::db::DataSet& q, const QList<NummernZeile>& zeilen)
{
    try {
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const QString typ = q.FieldByName(QStringLiteral("TYP")).asString();
            const QString art = q.FieldByName(QStringLiteral("ART")).asString();
            for (const NummernZeile& z : zeilen) {
                // Only existing rows are edited. A line without a row in the table is not stored,
                // as no row is added here.
                if (!nummernZeilePasst(z, typ, art))
                    continue;
                q.Edit();
                q.FieldByName(QStringLiteral("VON")).setValue(z.von);
                q.FieldByName(QStringLiteral("BIS")).setValue(z.bis);
                q.FieldByName(QStringLiteral("LFD")).setValue(z.lfd);
                q.Post();
                // One line supplies the numbers of a row; the search goes on with the next row.
                break;
            }
        }
    } catch (...) {
        // The open edit is dropped before closing. Rows posted earlier in the loop are undone only
        // by the caller's transaction.
        if (q.isEditing())
            q.Cancel();
        q.Close();
        throw;
    }
    q.Close();
}

QList<NummernZeile> ungueltigeBereiche(const QList<NummernZeile>& zeilen)
{
    QList<NummernZeile> bad;
    for (const NummernZeile& z : zeilen) {
        const bool offen = z.bis <= 0;
        // With VON 1000 and BIS 1999, LFD 0 and 999 pass as "none drawn yet", 1000 to 1999 pass as
        // drawn, and 998 and 2000 are reported.
        const bool lfdOk = z.lfd == 0 || (z.lfd >= z.von - 1 && (offen || z.lfd <= z.bis));
        if ((!offen && z.von > z.bis) || !lfdOk)
            bad << z;
    }
    return bad;
}

QList<NummernZeile> unterVerwendeterNummer(kh::db::Connection& conn, const QList<NummernZeile>& zeilen)
{
    QList<NummernZeile> below;
    kh::db::Catalogue cat = conn.catalogue();
    for (const NummernZeile& z : zeilen) {
        // A range without an upper end reaches to every higher number.
        const bool offen = z.bis <= 0;
        const QString bereich = offen ? QStringLiteral("%1 >= ?") : QStringLiteral("%1 BETWEEN ? AND ?");
        // The values must follow the order of the placeholders: VON, BIS if there is one, then TYP
        // and ART for documents.
        QVariantList params{z.von};
        if (!offen)
            params << z.bis;
        QString sql;
        if (z.typ == u"V" || z.typ == u"E") {
            // Without the table no number can have been used, so the line is passed over.
            if (!cat.tableExists(QStringLiteral("BELEG")))
                continue;
            // All kinds of documents share one table, so type and kind narrow the search to the
            // line's own numbers.
            sql = QStringLiteral("SELECT MAX(BE_NUMMER) FROM BELEG WHERE ") + bereich.arg(QStringLiteral("BE_NUMMER"))
                + QStringLiteral(" AND BE_KENNZEICHEN = ? AND BE_BELEGART = ?");
            params << z.typ << z.art;
        } else {
            const QString table = z.typ == u"K" ? QStringLiteral("KUNDEN")
                                  : z.typ == u"L" ? QStringLiteral("LIEFER")
                                                  : QStringLiteral("PARTIE");
            const QString column = z.typ == u"K" ? QStringLiteral("KD_NUMMER")
                                   : z.typ == u"L" ? QStringLiteral("LI_NUMMER")
                                                   : QStringLiteral("PA_NUMMER");
            if (!cat.tableExists(table))
                continue;
            sql = QStringLiteral("SELECT MAX(%1) FROM %2 WHERE ").arg(column, table) + bereich.arg(column);
        }
        const QVariant used = conn.selectValue(sql, params);
        // MAX over no rows is null and means nothing was used. With 1500 as the highest used
        // number, LFD 1499 is reported and 1500 is not.
        if (!used.isNull() && z.lfd < used.toLongLong())
            below << z;
    }
    return below;
}

} // namespace kh
