/*
 * Supplies the stock list with row colours, filters, status texts, lot search and window
 * placement. The functions keep no state between calls: filters are set on the table passed in,
 * which is refreshed only if it is open, and the placement goes to and from the user's INI file.
 * The display options and their conditions are two lists tied together by index, so both must
 * change together.
 */
#include "masterdata/LagerListe.h"

#include "core/base/FormatPicture.h"
#include "core/base/IniFile.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/db/Table.h"

#include <QDir>

namespace kh {

// The lock is tested first, so a locked article with stock -5 is orange and not blue.
QColor LagerFarbe(const QVariant& gesperrt, const QVariant& bestand)
{
    if (!gesperrt.isNull() && gesperrt.toBool())
        return LagerOrange;
    const double menge = bestand.isNull() ? 0.0 : bestand.toDouble();
    if (menge < 0)
        return QColor(Qt::blue);
    if (menge == 0)
        return QColor(Qt::red);
    return QColor(Qt::black);
}

const QStringList& LagerAnzeigeOptionen()
{
    // The texts stand in the order of the conditions in LagerAnzeigeSetzen: index 1 is "Mit
    // Bestand" and selects AR_BESTAND <> 0.
    static const QStringList optionen{QStringLiteral("Alle"), QStringLiteral("Mit Bestand"),
                                      QStringLiteral("Ohne Bestand "), QStringLiteral("Gesperrt")};
    return optionen;
}

void LagerAnzeigeSetzen(kh::db::Table& artikel, int option)
{
    // Fixed conditions: nothing typed reaches the statement.
    static const QStringList bedingungen{QString(), QStringLiteral("(AR_BESTAND <> 0)"),
                                         QStringLiteral("(AR_BESTAND = 0)"), QStringLiteral("(AR_SPERRE = ?)")};
    if (option < 0 || option >= bedingungen.size())
        return;
    // Only the lock condition has a placeholder and needs a bound value.
    if (option == 3)
        artikel.setFilterCondition(bedingungen[option], {true});
    else
        artikel.setFilterCondition(bedingungen[option]);
    if (artikel.Active())
        artikel.Refresh();
}

QStringList LagerStatusTexte(kh::db::DataSet& hauptartikel)
{
    // A closed or empty dataset, a missing field, a null and a value that cannot be converted are
    // all shown as zero, so there are always eleven texts.
    auto geld = [&](const QString& feld) {
        kh::db::Field* f = hauptartikel.Active() && !hauptartikel.IsEmpty() ? hauptartikel.FindField(feld) : nullptr;
        const QVariant v = f ? f->value() : QVariant();
        qint64 zehntausendstel = 0;
        if (!toTenThousandths(v.isNull() ? QVariant(0) : v, &zehntausendstel))
            zehntausendstel = 0;
        return formatNumber(zehntausendstel, QStringLiteral("#,##0.00"));
    };
    QStringList texte{QStringLiteral("EK: ") + geld(QStringLiteral("HA_EKPREIS"))};
    for (int n = 1; n <= 10; ++n)
        texte << QStringLiteral("P%1: ").arg(n) + geld(QStringLiteral("HA_PREIS%1").arg(n));
    return texte;
}

void BeginntMitFiltern(kh::db::Table& table, const QString& field, const QString& text)
{
    if (text.isEmpty()) {
        table.setFilterCondition(QString());
    } else {
        QString muster = text.toUpper();
        // The escape character is doubled first; done last, it would also double the marks just
        // put before "%" and "_". "a_1%" ends up as "A!_1!%%", where only the last "%" is a
        // wildcard.
        muster.replace(u'!', QStringLiteral("!!")).replace(u'%', QStringLiteral("!%")).replace(u'_', QStringLiteral("!_"));
        // The field name comes from the program, never from the user.
        table.setFilterCondition(QStringLiteral("UPPER(%1) LIKE ? ESCAPE '!'").arg(field), {muster + u'%'});
    }
    if (table.Active())
        table.Refresh();
}

bool PartieSuchen(kh::db::DataSet& partien, const QString& text)
{
    bool ok = false;
    // The whole text must be a number: " 4711 " is looked up as 4711, while "47a" is refused.
    const qint64 nummer = text.trimmed().toLongLong(&ok);
    if (!ok || !partien.Active())
        return false;
    return partien.Locate(QStringLiteral("PA_NUMMER"), nummer);
}

namespace {
const QString kAbschnitt = QStringLiteral("Frm_Artikel");
QString iniDatei(const QString& userDirectory)
{
    return QDir(userDirectory).filePath(QStringLiteral("KISTENHOF.INI"));
}
} // namespace

LagerPlatz LagerPlatzLesen(const QString& userDirectory)
{
    const QString datei = iniDatei(userDirectory);
    LagerPlatz p;
    const int breite = iniReadInteger(datei, kAbschnitt, QStringLiteral("Width"), 0);
    const int hoehe = iniReadInteger(datei, kAbschnitt, QStringLiteral("Height"), 0);
    // Missing entries read as 0, so a placement without a usable size leaves geometrie empty. Left
    // and Top are not tested, as 0 or a negative value is a possible position.
    if (breite > 0 && hoehe > 0)
        p.geometrie = QRect(iniReadInteger(datei, kAbschnitt, QStringLiteral("Left"), 0),
                            iniReadInteger(datei, kAbschnitt, QStringLiteral("Top"), 0), breite, hoehe);
    p.artikelHoehe = iniReadInteger(datei, kAbschnitt, QStringLiteral("DBArtikelGrid.Height"), -1);
    p.partieHoehe = iniReadInteger(datei, kAbschnitt, QStringLiteral("DBG_Partie.Height"), -1);
    return p;
}

bool LagerPlatzSchreiben(const QString& userDirectory, const LagerPlatz& platz)
{
    // Without a directory the path would be relative and the file would land in the working
    // directory.
    if (userDirectory.isEmpty())
        return false;
    const QString datei = iniDatei(userDirectory);
    bool ok = true;
    // An empty rectangle is not written, so a placement stored earlier stays in the file.
    if (!platz.geometrie.isEmpty()) {
        // "&=" does not short-circuit: the remaining entries are still written after one has
        // failed, and the result is true only if none did.
        ok &= iniWriteInteger(datei, kAbschnitt, QStringLiteral("Left"), platz.geometrie.x());
        ok &= iniWriteInteger(datei, kAbschnitt, QStringLiteral("Top"), platz.geometrie.y());
        ok &= iniWriteInteger(datei, kAbschnitt, QStringLiteral("Width"), platz.geometrie.width());
        ok &= iniWriteInteger(datei, kAbschnitt, QStringLiteral("Height"), platz.geometrie.height());
    }
    ok &= iniWriteInteger(datei, kAbschnitt, QStringLiteral("DBArtikelGrid.Height"), platz.artikelHoehe);
    ok &= iniWriteInteger(datei, kAbschnitt, QStringLiteral("DBG_Partie.Height"), platz.partieHoehe);
    return ok;
}

} // namespace kh
