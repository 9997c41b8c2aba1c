/*
 * Finds or creates the supplement row of one kind for a document and supplies the texts and
 * positions that go into it. belegZusatzAnlegen searches through belegZusatzSuchen first and
 * appends only when nothing is found, so a repeated call does not add a second row. A new row
 * takes its key from the current row of the header table, which must therefore stand on the right
 * document before the call. The defaults of the kind are filled in next, and the row is posted
 * last.
 */
#include "documents/SupplementRows.h"

#include "masterdata/CodeLists.h"

#include "core/app/Prompts.h"
#include "core/base/IniFile.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"

namespace kh {

using kh::db::DataSet;

namespace {

kh::db::Field& f(DataSet& ds, const QString& name)
{
    return ds.FieldByName(name);
}

} // namespace

QStringList kostenTexte(const QString& iniFile)
{
    const IniFile ini(iniFile);
    QStringList texte;
    // The loop adds ten entries even when keys are missing, so the position stays tied to the key:
    // texte.at(2) is KOST3.
    for (int i = 1; i <= 10; ++i)
        texte << ini.readString(QStringLiteral("KOSTENTEXTE"), QStringLiteral("KOST%1").arg(i));
    return texte;
}

QStringList zusatzkostenVorgaben(const QString& iniFile)
{
    const IniFile ini(iniFile);
    QStringList texte;
    for (int i = 1; i <= 5; ++i)
        texte << ini.readString(QStringLiteral("ZUSATZKOSTEN"), QString::number(i));
    return texte;
}

const QStringList& erzeugerPositionen()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList positionen = [] {
        QStringList p;
        for (int x = 1; x <= 4; ++x)
            for (int y = 1; y <= ezBlockRows(x); ++y)
                p << QStringLiteral("%1%2").arg(x).arg(y);
        return p;
    }();
    return positionen;
}

bool belegZusatzSuchen(DataSet& zusatz, QChar typ)
{
    // A closed table gives false without Locate being tried.
    return zusatz.Active() && zusatz.Locate(QStringLiteral("BEZ_TYP"), QString(typ));
}

ZusatzAnlage belegZusatzAnlegen(DataSet& zusatz, DataSet& kopf, QChar typ, const ZusatzVorgaben& vorgaben)
{
    if (!zusatz.Active()) {
        showInformation(QStringLiteral("Datentabelle nicht geöffnet !"));
        return ZusatzAnlage::NichtGeoeffnet;
    }
    if (belegZusatzSuchen(zusatz, typ))
        return ZusatzAnlage::Vorhanden;
    // The structure is loaded before the row is started: loading may post a row of its own.
    const EzStruktur* ez = typ == QChar(ZusatzTyp::Erzeuger) && vorgaben.ezStruktur ? vorgaben.ezStruktur() : nullptr;
    zusatz.Append();
    try {
        f(zusatz, QStringLiteral("BEZ_NUMMER")).setValue(f(kopf, QStringLiteral("BE_NUMMER")).value());
        f(zusatz, QStringLiteral("BEZ_ART")).setValue(f(kopf, QStringLiteral("BE_KENNZEICHEN")).value());
        f(zusatz, QStringLiteral("BEZ_BTYP")).setValue(f(kopf, QStringLiteral("BE_BELEGART")).value());
        f(zusatz, QStringLiteral("BEZ_TYP")).setValue(QString(typ));
        if (ez) {
            int block = 0;
            int row = 0;
            for (const QString& xy : erzeugerPositionen()) {
                // Suffix "32" gives block 2 and row 1, both counted from zero, and fills BEZ_P32,
                // BEZ_AZ32 and so on.
                block = xy.at(0).digitValue() - 1;
                row = xy.at(1).digitValue() - 1;
                const QList<EzZeile>& zeilen = ez->blocks[size_t(block)];
                // A block with fewer lines than positions is padded with a default EzZeile, so
                // at() is never called past its end.
                const EzZeile e = row < zeilen.size() ? zeilen.at(row) : EzZeile{};
                f(zusatz, QStringLiteral("BEZ_P") + xy).setValue(e.text);
                f(zusatz, QStringLiteral("BEZ_AZ") + xy).setValue(QString::number(e.sign));
                f(zusatz, QStringLiteral("BEZ_CF") + xy).setValue(e.factorUsed);
                f(zusatz, QStringLiteral("BEZ_F") + xy).setValue(e.factor);
                f(zusatz, QStringLiteral("BEZ_CW") + xy).setValue(e.valueUsed);
                f(zusatz, QStringLiteral("BEZ_W") + xy).setValue(e.value);
            }
        } else if (typ == QChar(ZusatzTyp::Kalkulation)) {
            // value(i) returns an empty text past the end, so a shorter list is allowed.
            for (int i = 0; i < 5; ++i)
                f(zusatz, QStringLiteral("BEZ_P1%1").arg(i + 1)).setValue(vorgaben.zusatzkosten.value(i));
        } else if (typ == QChar(ZusatzTyp::Reklamation)) {
            const QDate heute = vorgaben.heute.isValid() ? vorgaben.heute : QDate::currentDate();
            f(zusatz, QStringLiteral("BEZ_P11")).setValue(heute.toString(QStringLiteral("dd.MM.yyyy")));
        }
        zusatz.Post();
    } catch (...) {
        // A failure must not leave the half-filled row pending; the caller still gets the
        // exception.
        if (zusatz.isEditing())
            zusatz.Cancel();
        throw;
    }
    return ZusatzAnlage::Angelegt;
}

void mitZusatzArt(kh::db::DataSet& belegZ, QChar art, const std::function<void()>& fn)
{
    kh::db::FilterKept kept(belegZ);
    const QString typ(art.toUpper());
    // typ is captured by value, so the predicate does not depend on this function's locals.
    belegZ.OnFilterRecord = [typ](kh::db::DataSet& ds) {
        return ds.FieldByName(QStringLiteral("BEZ_TYP")).asString().trimmed() == typ;
    };
    belegZ.setFiltered(true);
    fn();
}

} // namespace kh
