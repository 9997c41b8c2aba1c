/*
 * Wires the customer, supplier and article tables to four filtered views of ADRARTIKEL and creates
 * price levels in PREISE. The constructor ties each view to a master table, so the master's
 * current row decides which relations the view shows, and calculated fields fetch the name of the
 * other side from the lookup tables. The two price functions need no module object: they take a
 * connection, lock one pair of address and article, read the levels present and insert new ones
 * while the lock is held.
 */
#include "masterdata/TDMADRART.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"
#include "core/db/Locks.h"

#include <QDeadlineTimer>
#include <QThread>

#include <stdexcept>

namespace kh {

// Building a TDMADRART does not register it here; whoever creates the module has to assign the
// pointer.
TDMADRART* DMADRART = nullptr;

namespace {

const QString kKunden = QStringLiteral("KD_NUMMER");
const QString kLiefer = QStringLiteral("LI_NUMMER");

// The name of the other side, looked up in a list table that stays open.
QVariant nachschlagen(kh::db::DataSet& quelle, const QString& keyField, const QVariant& key, const QString& result)
{
    // With a closed lookup table or a relation without a number the result is an empty value, so
    // the views can calculate their rows even while the other table is not open.
    if (!quelle.Active() || key.isNull())
        return {};
    return quelle.Lookup(keyField, {key}, result);
}

} // namespace

TDMADRART::TDMADRART(kh::db::Connection& conn)
    : Tb_Kunden(conn, QStringLiteral("KUNDEN"))
    , Tb_Lieferanten(conn, QStringLiteral("LIEFER"))
    , Tb_Hauptartikel(conn, QStringLiteral("HAUPTARTIKEL"))
    , Tb_Artikel(conn, QStringLiteral("HAUPTARTIKEL"))
    , Tb_AdrArtKD(conn, QStringLiteral("ADRARTIKEL"))
    , Tb_AdrArtLF(conn, QStringLiteral("ADRARTIKEL"))
    , Tb_ArtAdrKD(conn, QStringLiteral("ADRARTIKEL"))
    , Tb_ArtAdrLF(conn, QStringLiteral("ADRARTIKEL"))
    , Qy_AAPreise(conn)
    , m_conn(conn)
{
    Tb_Kunden.setName(QStringLiteral("Tb_Kunden"));
    Tb_Kunden.setIndexFieldNames(kKunden);
    Tb_Lieferanten.setName(QStringLiteral("Tb_Lieferanten"));
    Tb_Lieferanten.setIndexFieldNames(kLiefer);
    Tb_Hauptartikel.setName(QStringLiteral("Tb_Hauptartikel"));
    Tb_Hauptartikel.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
    Tb_Artikel.setName(QStringLiteral("Tb_Artikel"));
    Tb_Artikel.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));

    // The masters are declared before the views in the class, so they are built earlier and
    // destroyed later, and the address passed here outlives each view. Address views match on
    // AA_ADRNR, article views on AA_HARTNR; K and L then separate customers from suppliers within
    // the same table.
    setupView(Tb_AdrArtKD, Tb_Kunden, kKunden, QStringLiteral("AA_ADRNR"), QStringLiteral("K"),
              QStringLiteral("DAART-(20)"));
    setupView(Tb_AdrArtLF, Tb_Lieferanten, kLiefer, QStringLiteral("AA_ADRNR"), QStringLiteral("L"),
              QStringLiteral("DAART-(22)"));
    setupView(Tb_ArtAdrKD, Tb_Artikel, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("AA_HARTNR"),
              QStringLiteral("K"), QStringLiteral("DAART-(24)"));
    setupView(Tb_ArtAdrLF, Tb_Artikel, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("AA_HARTNR"),
              QStringLiteral("L"), QStringLiteral("DAART-(26)"));
    Tb_AdrArtKD.setName(QStringLiteral("Tb_AdrArtKD"));
    Tb_AdrArtLF.setName(QStringLiteral("Tb_AdrArtLF"));
    Tb_ArtAdrKD.setName(QStringLiteral("Tb_ArtAdrKD"));
    Tb_ArtAdrLF.setName(QStringLiteral("Tb_ArtAdrLF"));

    // Names of the other side: the article for the address views, the address for the article views.
    auto artikelName = [this](kh::db::DataSet& ds, bool mitPreisart) {
        // Lookups go to Tb_Hauptartikel, not to Tb_Artikel, which is the master of the two article
        // views although both read the same table.
        const QVariant nr = ds.FieldByName(QStringLiteral("AA_HARTNR")).value();
        ds.FieldByName(QStringLiteral("AA_NAME"))
            .setValue(nachschlagen(Tb_Hauptartikel, QStringLiteral("HA_ARTIKELNUMMER"), nr, QStringLiteral("HA_BEZEICHNUNG")));
        if (mitPreisart)
            ds.FieldByName(QStringLiteral("AA_PA"))
                .setValue(nachschlagen(Tb_Hauptartikel, QStringLiteral("HA_ARTIKELNUMMER"), nr, QStringLiteral("HA_PREISART")));
    };
    Tb_AdrArtKD.addCalculatedField(QStringLiteral("AA_NAME"), kh::db::FieldType::String, 50);
    Tb_AdrArtKD.addCalculatedField(QStringLiteral("AA_PA"), kh::db::FieldType::Integer);
    // The handler keeps its own copy of the lambda, because the local one ends with the
    // constructor. The captured this stays valid since the module can be neither copied nor moved.
    Tb_AdrArtKD.OnCalcFields = [artikelName](kh::db::DataSet& ds) { artikelName(ds, true); };
    Tb_AdrArtLF.addCalculatedField(QStringLiteral("AA_NAME"), kh::db::FieldType::String, 50);
    Tb_AdrArtLF.OnCalcFields = [artikelName](kh::db::DataSet& ds) { artikelName(ds, false); };
    Tb_ArtAdrKD.addCalculatedField(QStringLiteral("AA_NAME"), kh::db::FieldType::String, 50);
    Tb_ArtAdrKD.OnCalcFields = [this](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("AA_NAME"))
            .setValue(nachschlagen(Tb_Kunden, kKunden, ds.FieldByName(QStringLiteral("AA_ADRNR")).value(),
                                   QStringLiteral("KD_NAME1")));
    };
    Tb_ArtAdrLF.addCalculatedField(QStringLiteral("AA_NAME"), kh::db::FieldType::String, 50);
    Tb_ArtAdrLF.OnCalcFields = [this](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("AA_NAME"))
            .setValue(nachschlagen(Tb_Lieferanten, kLiefer, ds.FieldByName(QStringLiteral("AA_ADRNR")).value(),
                                   QStringLiteral("LI_NAME1")));
    };

    Qy_AAPreise.setName(QStringLiteral("Qy_AAPreise"));
    Qy_AAPreise.setSQL(QStringLiteral("Select * from PREISE WHERE ADRESSNR=:Adresse AND ARTIKELNR=:Artikel "
                                      "ORDER BY ADRESSNR,ARTIKELNR,LISTE"));
}

// Makes one ADRARTIKEL table a detail of its master, limited to one AA_TYP. The detail field also
// serves as the index name, so the table needs an index called like the field.
void TDMADRART::setupView(kh::db::Table& view, kh::db::DataSet& master, const QString& masterField,
                          const QString& detailField, const QString& typ, const QString& tag)
{
    view.setIndexName(detailField);
    view.setMasterSource(&master, masterField, detailField);
    view.setFilterCondition(QStringLiteral("AA_TYP = ? AND AA_ART = ?"), {typ, QStringLiteral("A")});
    // A new row gets exactly the two values the filter above asks for; without them it would drop
    // out of the view it was entered in.
    view.OnNewRecord = [typ](kh::db::DataSet& ds) {
        ds.FieldByName(QStringLiteral("AA_TYP")).setValue(typ);
        ds.FieldByName(QStringLiteral("AA_ART")).setValue(QStringLiteral("A"));
    };
    // Other stations see a posted change at once.
    view.AfterPost = [this, tag](kh::db::DataSet&) { withTag(tag, [&] { m_conn.flush(); }); };
}

namespace {

// Holds the record lock of one customer's prices for one article while the
// levels are read and written: a second station waits until the first is done.
class PreisSperre
{
public:
    // The key ignores case and outer blanks of the article: address 12 with " ab7 " locks
    // "12|AB7", so different spellings of one article wait for each other.
    PreisSperre(kh::db::Connection& conn, qint64 adresse, const QString& artikel)
        : m_conn(conn)
        , m_key(QStringLiteral("%1|%2").arg(adresse).arg(artikel.trimmed().toUpper()))
    {
        QDeadlineTimer frist(30000);
        // The lock is tried before the time limit is looked at, so at least one attempt is made.
        // After 30 seconds of retries, 20 ms apart, DbError is thrown and the caller has neither
        // read nor written a level.
        while (!m_conn.locks().lockRecord(QStringLiteral("PREISE"), m_key)) {
            if (frist.hasExpired())
                throw kh::db::DbError(kh::db::ErrorCode::RecordLocked, QStringLiteral("Die Preise sind gesperrt."));
            QThread::msleep(20);
        }
    }
    // Runs only when the constructor got the lock; a constructor that throws has no destructor
    // call, so a lock held by another station is not released here.
    ~PreisSperre() { m_conn.locks().unlockRecord(QStringLiteral("PREISE"), m_key); }
    PreisSperre(const PreisSperre&) = delete;
    PreisSperre& operator=(const PreisSperre&) = delete;

private:
    kh::db::Connection& m_conn;
    QString m_key;
};

// Must be called under PreisSperre, otherwise another station could add a level between this read
// and the insert. The ascending order matters to AAPreisNeuAnlegen, which takes the last entry as
// the highest.
QList<int> vorhandeneStufen(kh::db::Connection& conn, qint64 adresse, const QString& artikel)
{
    QList<int> stufen;
    auto rows = conn.select(QStringLiteral("SELECT LISTE FROM PREISE WHERE ADRESSNR = ? AND ARTIKELNR = ? ORDER BY LISTE"),
                            {adresse, artikel});
    while (rows.next())
        stufen << rows.value(0).toInt();
    return stufen;
}

void stufeAnlegen(kh::db::Connection& conn, qint64 adresse, const QString& artikel, int stufe)
{
    conn.exec(QStringLiteral("INSERT INTO PREISE (LISTE, ADRESSNR, ARTIKELNR, PREIS, MENGE) VALUES (?, ?, ?, 0, 0)"),
              {stufe, adresse, artikel});
}

} // namespace

// Fills gaps as well as the end: with levels 1, 2 and 5 present it inserts 3, 4 and 6 to 10 and
// returns those seven. A complete list gives an empty result.
QList<int> AAPreiseZehnAnlegen(kh::db::Connection& conn, qint64 adresse, const QString& artikel)
{
    PreisSperre sperre(conn, adresse, artikel);
    const QList<int> da = vorhandeneStufen(conn, adresse, artikel);
    QList<int> neu;
    // Each level is its own post: a failure ends the run, the levels before it stay.
    for (int n = 1; n <= MaxPreisStufen; ++n) {
        if (da.contains(n))
            continue;
        stufeAnlegen(conn, adresse, artikel, n);
        // Noted only after the insert went through, so the result holds no level that failed.
        neu << n;
    }
    return neu;
}

// Continues after the highest level and leaves gaps alone: 1, 2 and 5 give 6. With 10 present the
// next would be 11, above MaxPreisStufen, so 0 comes back before anything is written.
int AAPreisNeuAnlegen(kh::db::Connection& conn, qint64 adresse, const QString& artikel)
{
    PreisSperre sperre(conn, adresse, artikel);
    const QList<int> da = vorhandeneStufen(conn, adresse, artikel);
    const int stufe = da.isEmpty() ? 1 : da.last() + 1;
    if (stufe > MaxPreisStufen)
        return 0;
    stufeAnlegen(conn, adresse, artikel, stufe);
    return stufe;
}

bool StaffelpreiseMoeglich(bool kundenSeite, const QVariant& preisart)
{
    // A text that is no number converts to 0 and therefore counts as not possible, like a null
    // price unit.
    return kundenSeite && !preisart.isNull() && preisart.toInt() == 3;
}

} // namespace kh
