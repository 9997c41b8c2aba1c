#include "masterdata/ArtikelpreisLauf.h"

#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/GlobalText.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/StoredProc.h"

#include <QRegularExpression>
#include <QSet>

#include <array>

namespace kh {

using kh::db::DataSet;

namespace {

const QString kNeuberechnung = QStringLiteral("Neuberechnung starten?");
const QString kBeendet = QStringLiteral("Neuberechnung beendet !");

// Field of a price list (0: the purchase price); the names are built once, a run asks for them per article.
const QString& preisFeld(int liste)
{
    static const std::array<QString, PreislistenAnzahl + 1> namen = [] {
        std::array<QString, PreislistenAnzahl + 1> n;
        n[0] = QStringLiteral("HA_EKPREIS");
        for (int i = 1; i <= PreislistenAnzahl; ++i)
            n[size_t(i)] = QStringLiteral("HA_PREIS%1").arg(i);
        return n;
    }();
    return namen.at(size_t(liste));
}

QDate datum(const QString& text)
{
    const QStringList p = text.trimmed().split(u'.');
    int jahr = p.value(2).toInt();
    if (p.value(2).size() == 2)
        jahr += 2000;
    return QDate(jahr, p.value(1).toInt(), p.value(0).toInt());
}

// The weekly price-list steps end at the first row that cannot be posted, without a message.
template<class F>
void runIgnoring(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

// Edits the article, changes it and posts it; a failed change or post leaves
// the article unchanged.
template<class F>
void artikelAendern(DataSet& ha, F&& aendern)
{
    ha.Edit();
    try {
        aendern();
        ha.Post();
    } catch (...) {
        if (ha.isEditing())
            ha.Cancel();
        throw;
    }
}

} // namespace

std::optional<Preiskalkulation>& laufKalkulation()
{
    static std::optional<Preiskalkulation> werte;
    return werte;
}

std::array<Currency, PreislistenAnzahl> preiseVon(DataSet& ha)
{
    std::array<Currency, PreislistenAnzahl> preise{};
    for (int n = 1; n <= PreislistenAnzahl; ++n)
        preise[size_t(n - 1)] = ha.FieldByName(preisFeld(n)).asCurrency();
    return preise;
}

void preiseSetzen(DataSet& ha, const std::array<Currency, PreislistenAnzahl>& preise)
{
    for (int n = 1; n <= PreislistenAnzahl; ++n) {
        kh::db::Field& f = ha.FieldByName(preisFeld(n));
        // Untouched lists keep their stored value (NULL stays NULL).
        if (f.isNull() || f.asCurrency() != preise[size_t(n - 1)])
            f.setAsCurrency(preise[size_t(n - 1)]);
    }
}

void artikelRechnen(DataSet& ha, const Preiskalkulation& kalk)
{
    std::array<Currency, PreislistenAnzahl> preise = preiseVon(ha);
    const std::array<Currency, PreislistenAnzahl> vorher = preise;
    vkPreiseRechnen(ha.FieldByName(QStringLiteral("HA_EKPREIS")).asCurrency(), kalk, preise);
    for (int n = 0; n < PreislistenAnzahl; ++n)
        if (kalk.listen[size_t(n)] || preise[size_t(n)] != vorher[size_t(n)])
            ha.FieldByName(preisFeld(n + 1)).setAsCurrency(preise[size_t(n)]);
}

void ekPreisInHauptartikel(kh::db::Connection& conn, const QString& artikel, const QString& art, Currency preis)
{
    // Until the procedure module's wrapper is part of the program the
    // procedure is called by name.
    kh::db::StoredProc sp(conn, QStringLiteral("SET_EKPREISINHA"));
    sp.ParamByName(QStringLiteral("ARTIKEL")).setValue(artikel);
    sp.ParamByName(QStringLiteral("PREIS")).setValue(QVariant::fromValue(preis));
    sp.ParamByName(QStringLiteral("ART")).setValue(art);
    sp.ExecProc();
}

// ---- session ---------------------------------------------------------------------

ArtikelpreisSitzung::ArtikelpreisSitzung(TDMSTAMM& stamm)
    : m_stamm(stamm)
{
    kh::db::Table& ha = m_stamm.TB_Hauptartikel;
    // The window's own "ohne gesperrte Artikel " decides; the module's handler would hide them twice.
    m_filterHandler = ha.OnFilterRecord;
    ha.OnFilterRecord = nullptr;
    ha.setFiltered(false);
    // The automatic calculation runs after the module's own rules.
    m_beforePost = ha.BeforePost;
    ha.BeforePost = [this](DataSet& ds) {
        if (m_beforePost)
            m_beforePost(ds);
        if (automatisch)
            withTag(QStringLiteral("ARP-(24)"), [&] { artikelRechnen(ds, kalkulation); });
    };
    // The weekly price lists follow the current article.
    kh::db::Query& q = m_stamm.Qy_Preise;
    m_preiseSql = q.SQL();
    q.setSQL(QStringLiteral("SELECT * FROM PREISE\nWHERE ADRESSNR=0 AND ARTIKELNR=:HA_ARTIKELNUMMER\nORDER BY ARTIKELNR,LISTE"));
    q.setMasterSource(&ha);
    kalkulation = startKalkulation();
}

ArtikelpreisSitzung::~ArtikelpreisSitzung()
{
    kh::db::Table& ha = m_stamm.TB_Hauptartikel;
    kh::db::Query& q = m_stamm.Qy_Preise;
    try {
        q.Close();
        q.setMasterSource(nullptr);
        q.setSQL(m_preiseSql);
        ha.Close();
        ha.setFilterCondition(QString());
        ha.setFiltered(false);
        ha.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
    } catch (...) {
    }
    ha.BeforePost = m_beforePost;
    ha.OnFilterRecord = m_filterHandler;
}

Preiskalkulation ArtikelpreisSitzung::startKalkulation() const
{
    if (laufKalkulation())
        return *laufKalkulation();
    Preiskalkulation k;
    const ParameterValues& p = m_stamm.umgebung().parameter();
    k.prozent = p.faktor;
    k.betrag = p.aufschlag;
    return k;
}

void ArtikelpreisSitzung::kalkulationUebernehmen(const Preiskalkulation& kalk)
{
    kalkulation = kalk;
    ParameterValues& p = m_stamm.umgebung().parameter();
    p.faktor = kalk.prozent;
    p.aufschlag = kalk.betrag;
    laufKalkulation() = kalk;
}

void ArtikelpreisSitzung::oeffnen()
{
    kh::db::Table& ha = m_stamm.TB_Hauptartikel;
    if (!ha.Active())
        ha.Open();
    if (!m_stamm.Qy_Preise.Active())
        m_stamm.Qy_Preise.Open();
}

void ArtikelpreisSitzung::filterSetzen(const ArtikelpreisFilter& filter)
{
    kh::db::Table& ha = m_stamm.TB_Hauptartikel;
    const FilterBedingung b = filterBedingung(filter, ha.connection()->dialect());
    ha.setFilterCondition(b.sql, b.params);
    m_filterAktiv = true;
}

void ArtikelpreisSitzung::filterAufheben()
{
    m_stamm.TB_Hauptartikel.setFilterCondition(QString());
    m_filterAktiv = false;
}

template<class F>
void ArtikelpreisSitzung::ueberAlle(bool ohneAnzeige, F&& schritt)
{
    DataSet& ha = m_stamm.TB_Hauptartikel;
    ha.CheckBrowseMode();
    // Runs over the weekly lists keep the display on: the lists follow the
    // article only while it does.
    // Screen updates of the articles' grids stay off while a run lasts, also when it fails.
    std::optional<kh::db::ControlsDisabled> aus;
    if (ohneAnzeige)
        aus.emplace(ha);
    ha.First();
    while (!ha.Eof()) {
        schritt(ha);
        ha.Next();
    }
}

template<class F>
void ArtikelpreisSitzung::blockweise(F&& schritt)
{
    DataSet& ha = m_stamm.TB_Hauptartikel;
    kh::db::Connection& conn = *ha.connection();
    ha.CheckBrowseMode();
    kh::db::ControlsDisabled aus(ha);
    ha.First();
    while (!ha.Eof()) {
        const int ende = ha.currentRow() + LaufBlock;
        const auto zeilen = [&] {
            while (!ha.Eof() && ha.currentRow() < ende) {
                schritt(ha);
                ha.Next();
            }
        };
        // Another user edits one of the block's articles: row by row, so
        // that it fails at that article as it would on its own.
        if (!ha.lockRowsAhead(LaufBlock)) {
            zeilen();
            continue;
        }
        // The block's posts in one transaction, committed also when one
        // fails (the articles before it keep their prices); the locks go
        // with the commit.
        std::optional<kh::db::Transaction> tx;
        const auto abschliessen = [&] {
            try {
                ha.releaseRowsAhead([&](const QString& sql) {
                    if (tx)
                        tx->commitThen(sql);
                    else if (!sql.isEmpty())
                        conn.execScript(sql);
                });
            } catch (...) {
                // The commit failed: the block's posts are undone, the view
                // shows again what is stored.
                tx.reset();
                try {
                    ha.Refresh();
                } catch (...) {
                }
                throw;
            }
        };
        try {
            tx.emplace(conn);
            zeilen();
        } catch (...) {
            try {
                abschliessen();
            } catch (...) {
            }
            throw;
        }
        abschliessen();
    }
}

bool ArtikelpreisSitzung::preiseNeuBerechnen()
{
    if (!askYesNo(kNeuberechnung))
        return false;
    blockweise([this](DataSet& ha) { artikelAendern(ha, [&] { artikelRechnen(ha, kalkulation); }); });
    showInformation(kBeendet);
    return true;
}

bool ArtikelpreisSitzung::ausfuehren(int quelle, int ziel, Currency prozent, Currency betrag)
{
    if (prozent.isZero() && betrag.isZero()) {
        showInformation(QStringLiteral("Keine Aufschläge eingegeben"));
        return false;
    }
    if (!askYesNo(kNeuberechnung))
        return false;
    ueberAlle(true, [&](DataSet& ha) {
        artikelAendern(ha, [&] {
            const Currency q = ha.FieldByName(preisFeld(quelle)).asCurrency();
            ha.FieldByName(preisFeld(ziel)).setAsCurrency(preisAusPreis(q, prozent, betrag));
        });
    });
    showInformation(kBeendet);
    return true;
}

void ArtikelpreisSitzung::wochenlistenAnlegen()
{
    DataSet& ha = m_stamm.TB_Hauptartikel;
    kh::db::Query& q = m_stamm.Qy_Preise;
    const QString artikel = ha.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString();
    // The lists the article has, also those the list filter hides: else they would be made twice.
    QSet<qint64> vorhanden;
    kh::db::Rows rows = ha.connection()->select(
        QStringLiteral("SELECT LISTE FROM PREISE WHERE ARTIKELNR = ? AND ADRESSNR = 0"), {artikel});
    while (rows.next())
        vorhanden.insert(rows.value(0).toLongLong());
    rows = kh::db::Rows();
    runIgnoring([&] {
        for (int n = 1; n <= PreislistenAnzahl; ++n) {
            if (vorhanden.contains(n))
                continue;
            q.Append();
            q.FieldByName(QStringLiteral("ARTIKELNR")).setValue(artikel);
            q.FieldByName(QStringLiteral("LISTE")).setValue(n);
            q.FieldByName(QStringLiteral("ADRESSNR")).setValue(0);
            q.FieldByName(QStringLiteral("PREIS")).setValue(0);
            q.Post();
        }
    });
    if (q.isEditing())
        q.Cancel();
}

void ArtikelpreisSitzung::geltungZeilen(const QDate& von, const QDate& bis)
{
    kh::db::Query& q = m_stamm.Qy_Preise;
    q.First();
    while (!q.Eof()) {
        q.Edit();
        q.FieldByName(QStringLiteral("VONDATUM")).setAsDate(von);
        q.FieldByName(QStringLiteral("BISDATUM")).setAsDate(bis);
        q.Post();
        q.Next();
    }
}

bool ArtikelpreisSitzung::geltungSetzen(const QString& von, const QString& bis)
{
    if (!DatumOK(von) || !DatumOK(bis))
        return false;
    kh::db::Query& q = m_stamm.Qy_Preise;
    runIgnoring([&] {
        if (q.IsEmpty())
            return;
        q.Edit();
        q.FieldByName(QStringLiteral("VONDATUM")).setAsDate(datum(von));
        q.FieldByName(QStringLiteral("BISDATUM")).setAsDate(datum(bis));
        q.Post();
    });
    return true;
}

bool ArtikelpreisSitzung::geltungFuerArtikel(const QString& von, const QString& bis)
{
    if (!DatumOK(von) || !DatumOK(bis))
        return false;
    runIgnoring([&] { geltungZeilen(datum(von), datum(bis)); });
    return true;
}

bool ArtikelpreisSitzung::geltungFuerAlle(const QString& von, const QString& bis)
{
    // An empty date would wipe the validity of every list: checked like F5.
    if (!DatumOK(von) || !DatumOK(bis))
        return false;
    if (!askYesNo(QStringLiteral("Geltungsbereich für alle Artikel jetzt übernehmen")))
        return false;
    runIgnoring([&] { ueberAlle(false, [&](DataSet&) { geltungZeilen(datum(von), datum(bis)); }); });
    return true;
}

void ArtikelpreisSitzung::standardInWoche()
{
    DataSet& ha = m_stamm.TB_Hauptartikel;
    kh::db::Query& q = m_stamm.Qy_Preise;
    runIgnoring([&] {
        q.First();
        while (!q.Eof()) {
            const qint64 liste = q.FieldByName(QStringLiteral("LISTE")).asInteger();
            if (liste >= 1 && liste <= PreislistenAnzahl) {
                q.Edit();
                q.FieldByName(QStringLiteral("PREIS")).setValue(ha.FieldByName(preisFeld(int(liste))).asFloat());
                q.Post();
            }
            q.Next();
        }
    });
}

void ArtikelpreisSitzung::wochenInStandardSchreiben()
{
    DataSet& ha = m_stamm.TB_Hauptartikel;
    kh::db::Query& q = m_stamm.Qy_Preise;
    if (!ha.isEditing())
        ha.Edit();
    try {
        runIgnoring([&] {
            q.First();
            while (!q.Eof()) {
                const qint64 liste = q.FieldByName(QStringLiteral("LISTE")).asInteger();
                if (liste >= 1 && liste <= PreislistenAnzahl)
                    ha.FieldByName(preisFeld(int(liste)))
                        .setAsCurrency(q.FieldByName(QStringLiteral("PREIS")).asCurrency());
                q.Next();
            }
        });
        // The article is posted also when a row could not be read.
        ha.Post();
    } catch (...) {
        if (ha.isEditing())
            ha.Cancel();
        throw;
    }
}

void ArtikelpreisSitzung::wocheInStandard()
{
    runIgnoring([&] { wochenInStandardSchreiben(); });
}

bool ArtikelpreisSitzung::wochenpreiseFuerAlle()
{
    if (!askYesNo(QStringLiteral("Wochenpreise für alle Artikel jetzt übernehmen")))
        return false;
    runIgnoring([&] { ueberAlle(false, [&](DataSet&) { wochenInStandardSchreiben(); }); });
    return true;
}

} // namespace kh
