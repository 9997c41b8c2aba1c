/*
 * Supplies the EDI export with its database data and keeps the VAT totals of an invoice list. A
 * run sets params first, because openBeleg builds its statement from them; openBelegpos then
 * fetches the lines of one document, and findAdrArt adds the customer's article data to a line.
 * SummenMwSt gathers the totals alongside: Reset, one Add per document, then Close, which
 * publishes the rows. The queries and the totals table are members reused from document to
 * document, so opening the lines of the next document replaces those of the previous one.
 */
#include "exchange/khedi/edi/TDMEDI.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/app/Prompts.h"
#include "core/base/GlobalRounding.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace kh::khedi {

using kh::db::FieldType;

namespace {
QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }
} // namespace

// The queries are only prepared here; nothing is read until an open method runs. m_beleg gets no
// SQL yet because its text depends on params. The connection is held by reference and must outlive
// this object.
TDMEDI::TDMEDI(kh::db::Connection& conn)
    : m_conn(conn)
    , m_kunden(std::make_unique<kh::db::Query>(conn, QStringLiteral("SELECT * FROM EDIKUNDEN ORDER BY 1")))
    , m_beleg(std::make_unique<kh::db::Query>(conn))
    , m_pos(std::make_unique<kh::db::Query>(conn, joined({
          QStringLiteral("SELECT * FROM BELEGPOS"),
          QStringLiteral("WHERE BP_KENNZEICHEN = :BE_KENNZEICHEN AND BP_BELEGART = :BE_BELEGART"),
          QStringLiteral("AND BP_BELEGNUMMER = :BE_NUMMER"),
          QStringLiteral("AND BP_POSART IN ('A', 'P','T')"),
          QStringLiteral("ORDER BY  BP_POSNR")})))
    , m_adr(std::make_unique<kh::db::Query>(conn, joined({
          QStringLiteral("SELECT AA_ARTIKEL, AA_EAN FROM ADRARTIKEL"),
          QStringLiteral("WHERE AA_TYP = 'K' AND AA_ART = 'A' AND AA_ADRNR = :ADRNR AND AA_HARTNR = :HARTNR")})))
    , m_kopf(std::make_unique<kh::db::MemTable>())
{
    m_kopf->addField(QStringLiteral("SATZ"), FieldType::Float);
    m_kopf->addField(QStringLiteral("MWST"), FieldType::Currency);
    m_kopf->addField(QStringLiteral("NETTO"), FieldType::Currency);
    m_kopf->addField(QStringLiteral("BRUTTO"), FieldType::Currency);
}

// Defined here because the header only forward-declares Query and MemTable, and unique_ptr needs
// the complete types to delete them.
TDMEDI::~TDMEDI() = default;

void TDMEDI::openFirma()
{
    kh::db::Query q(m_conn, QStringLiteral("SELECT * FROM PARAMETER"));
    q.Open();
    // Reset before the row is checked, so an empty PARAMETER table leaves blank company data
    // rather than the values of an earlier call.
    m_firma = {};
    if (!q.Eof()) {
        auto t = [&](const char* n) { return q.FieldByName(QLatin1String(n)).asString().trimmed(); };
        m_firma.ustId = t("PA_USTIDNUMMER");
        m_firma.steuerNummer = t("PA_STEUERNUMMER");
        m_firma.iln = t("PA_ILN");
        // The commas are set even when a part is blank: a missing street gives "Name,,Ort".
        m_firma.adresse = t("PA_FIRMENNAME1") + QLatin1Char(',') + t("PA_FIRMENSTRASSE") + QLatin1Char(',')
                          + t("PA_FIRMENORT");
    }
    q.Close();
}

bool TDMEDI::openKunden()
{
    // Closing first makes a repeated call run the query again and pick up changed customers.
    m_kunden->Close();
    m_kunden->Open();
    if (m_kunden->IsEmpty()) {
        showInformation(QStringLiteral("Es sind keine EDI-Kunden definiert"));
        return false;
    }
    return true;
}

void TDMEDI::openBeleg()
{
    // BETWEEN includes both end dates.
    QStringList sql{QStringLiteral("SELECT * FROM EDIBELEGE WHERE"),
                    QStringLiteral("    BE_DATUM BETWEEN :VONDATUM AND :BISDATUM")};
    if (params.typ == QLatin1String("XML")) {
        // One bound parameter per selected customer.
        QStringList names;
        // Two customers give IN (:KD0,:KD1). The binding loop further down must use the same names
        // and count. With nobody selected the list is IN (NULL), which is valid SQL and matches no
        // row.
        for (int i = 0; i < params.kunden.size(); ++i)
            names << QStringLiteral(":KD%1").arg(i);
        sql << QStringLiteral(" AND BE_ADRESSNR IN (") + (names.isEmpty() ? QStringLiteral("NULL") : names.join(QLatin1Char(',')))
                   + QLatin1Char(')');
    } else {
        sql << QStringLiteral(" AND BE_ADRESSNR = :KDNR");
    }
    sql << QStringLiteral("ORDER BY BE_NUMMER, BE_BELEGART");
    m_beleg->Close();
    m_beleg->setSQL(sql);
    m_beleg->setParam(QStringLiteral("VONDATUM"), params.vonDatum);
    m_beleg->setParam(QStringLiteral("BISDATUM"), params.bisDatum);
    if (params.typ == QLatin1String("XML")) {
        for (int i = 0; i < params.kunden.size(); ++i)
            m_beleg->setParam(QStringLiteral("KD%1").arg(i), params.kunden.at(i));
    } else {
        m_beleg->setParam(QStringLiteral("KDNR"), params.kundenNr);
    }
    m_beleg->Open();
}

void TDMEDI::openBelegpos(const EdiBeleg& beleg)
{
    // Parameters are set on the closed query, so Open runs it for the new document.
    m_pos->Close();
    m_pos->setParam(QStringLiteral("BE_KENNZEICHEN"), beleg.kennzeichen);
    m_pos->setParam(QStringLiteral("BE_BELEGART"), beleg.belegart);
    m_pos->setParam(QStringLiteral("BE_NUMMER"), beleg.nummer);
    m_pos->Open();
}

// Also drops both article caches, so the next run reads the article data afresh. The customer
// query and the VAT totals are left alone.
void TDMEDI::closeAll()
{
    m_pos->Close();
    m_beleg->Close();
    m_adrArt.clear();
    m_adrArtFound.clear();
}

void TDMEDI::findAdrArt(EdiPosition& pos)
{
    // The separator keeps number and article apart: without it, address 1 with article 234 and
    // address 12 with article 34 would share the key 1234.
    const QString key = QString::number(pos.adressnr) + QLatin1Char('\x1f') + pos.hauptartikel;
    auto it = m_adrArtFound.constFind(key);
    if (it == m_adrArtFound.constEnd()) {
        m_adr->Close();
        m_adr->setParam(QStringLiteral("ADRNR"), pos.adressnr);
        m_adr->setParam(QStringLiteral("HARTNR"), pos.hauptartikel);
        m_adr->Open();
        const bool found = !m_adr->Eof();
        if (found)
            m_adrArt.insert(key, {m_adr->FieldByName(QStringLiteral("AA_ARTIKEL")).asString().trimmed(),
                                  m_adr->FieldByName(QStringLiteral("AA_EAN")).asString().trimmed()});
        m_adr->Close();
        // Misses are stored as well, so an article without a customer record is queried only once
        // while the cache lasts.
        it = m_adrArtFound.insert(key, found);
    }
    pos.aaFound = *it;
    // For a miss this yields two empty strings, which overwrite whatever the position held.
    const auto v = m_adrArt.value(key);
    pos.aaArtikel = v.first;
    pos.aaEan = v.second;
}

// Add collects in m_kopfRows; the table MD_KOPFEDI gets its rows only at Close. Any standard
// exception inside is rethrown with the prefix EDI-(6).
void TDMEDI::SummenMwSt(Summen action, const EdiBeleg* beleg)
{
    try {
        switch (action) {
        case Summen::Reset:
            m_kopf->Close();
            m_kopf->Open();
            m_kopfRows.clear();
            sumBrutto = {};
            sumNetto = {};
            slot = {};
            break;
        case Summen::Add: {
            if (!beleg)
                throw std::invalid_argument("kein Beleg");
            // Covers an Add without a Reset before it. The rate rows start empty then, but
            // sumBrutto and sumNetto are not cleared here.
            if (!m_kopf->Active()) {
                m_kopf->Open();
                m_kopfRows.clear();
            }
            // Documents of type R count up, all others down: an R document with 100 net followed
            // by another type with 30 leaves 70.
            const bool plus = isCode(beleg->belegart, 'R');
            const auto sign = [plus](Currency c) { return plus ? c : -c; };
            sumBrutto += sign(beleg->brutto);
            sumNetto += sign(beleg->netto);
            for (size_t i = 0; i < 4; ++i) {
                const double r = beleg->stsatz[i];
                const Currency n = beleg->nettoSlot[i];
                // Rates are matched at four decimals, so 7 and 7.0000000001 share a row.
                const double key = rateKey(r);
                // A row is created for every new rate, even if its net amount is zero. A NaN key
                // equals nothing and therefore gets a new row each time.
                auto row = std::find_if(m_kopfRows.begin(), m_kopfRows.end(),
                                        [key](const KopfRow& k) { return k.satzKey == key; });
                if (row == m_kopfRows.end())
                    row = m_kopfRows.insert(m_kopfRows.end(), KopfRow{});
                // A new row starts at rate 0 and takes its key here. Comparing bits, unlike
                // comparing values, also tells 0.0 from -0.0.
                if (std::bit_cast<std::uint64_t>(row->satz) != std::bit_cast<std::uint64_t>(key)) {
                    row->satz = key;
                    row->satzKey = rateKey(key);
                }
                // VAT is worked out per slot and then summed, not derived from the row's net
                // total, so the list agrees with the sum of the amounts computed for the single
                // documents.
                row->netto += sign(n);
                // Nothing of nothing at a finite rate (the empty slots).
                if (!n.isZero() || !std::isfinite(r))
                    row->mwst += sign(Bereinigt2NK(n.percent(r, Rounding::HalfAway, 4)));
            }
            break;
        }
        case Summen::Close: {
            // Cleared before the check, so a Close without open totals leaves empty slots.
            slot = {};
            if (!m_kopf->Active())
                break;
            // The rows of the list's totals, in the order their rates came first.
            m_kopf->Close();
            m_kopf->Open();
            kh::db::Field& satz = m_kopf->FieldByName(QStringLiteral("SATZ"));
            kh::db::Field& netto = m_kopf->FieldByName(QStringLiteral("NETTO"));
            kh::db::Field& mwst = m_kopf->FieldByName(QStringLiteral("MWST"));
            kh::db::Field& brutto = m_kopf->FieldByName(QStringLiteral("BRUTTO"));
            for (const KopfRow& row : m_kopfRows) {
                m_kopf->Append();
                satz.setAsFloat(row.satz);
                netto.setAsCurrency(row.netto);
                mwst.setAsCurrency(row.mwst);
                brutto.setAsCurrency(row.netto + row.mwst);
                m_kopf->Post();
            }
            m_kopf->First();
            // There are three slots but possibly more rates. A fourth rate appears only in
            // MD_KOPFEDI, and unused slots stay zero.
            for (size_t i = 0; i < slot.size() && i < m_kopfRows.size(); ++i)
                slot[i] = {m_kopfRows[i].satz, m_kopfRows[i].netto, m_kopfRows[i].mwst, m_kopfRows[i].netto + m_kopfRows[i].mwst};
            break;
        }
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("EDI-(6) ") + e.what());
    }
}

void TDMEDI::SetRLNummer(const QString& kundenNr, int rlNummer, const QDate& rlDatum)
{
    const qint64 n = m_conn.exec(QStringLiteral("UPDATE KHBASIS SET KH_I3 = :RLNummer, KH_D1 = :RLDatum "
                                                "WHERE KH_ART = 'NK' AND KH_IND1 = 'AMS' AND KH_IND2 = :KdNummer"),
                                 QVariantMap{{QStringLiteral("RLNummer"), rlNummer},
                                             {QStringLiteral("RLDatum"), rlDatum},
                                             {QStringLiteral("KdNummer"), kundenNr}});
    // The statement only updates, so the customer's counter row must already exist; no matching
    // row is an error rather than a silent loss of the number.
    if (n == 0)
        throw std::runtime_error("kein Rechnungslistenzähler für Kunde " + kundenNr.toStdString());
}

QString TDMEDI::DatumText(const QDate& d) const
{
    // An empty dateFormat gives an empty text as well, so params must be filled before dates are
    // written.
    if (!d.isValid() || params.dateFormat.isEmpty())
        return QString();
    return formatDate(d, params.dateFormat);
}

} // namespace kh::khedi
