#pragma once
// The EDI data module: the invoice issuer's company data, the parameters of
// the current run, the queries over the EDI views and the document lines,
// the customer article data, the output buffer, the VAT totals of the list
// and the record fillers of the three converter formats (SEE, VMR, RWE).
// Everything runs on the tenant connection handed in; no widgets.

#include "exchange/khedi/edi/EdiBuffer.h"
#include "exchange/khedi/edi/EdiRecords.h"

#include "core/base/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace kh::db { class Connection; class MemTable; class Query; }

namespace kh::khedi {

struct EdiFirma
{
    QString ustId, steuerNummer, iln, adresse;
};

// Key of one exported document.
struct EdiBelegKey
{
    QString kennzeichen, belegart;
    qint64 nummer = 0;
    bool operator==(const EdiBelegKey&) const = default;
};

struct EdiRunParams
{
    QString typ;                  // "SEE", "VMR", "RWE" or "XML"
    QString belegArt = QStringLiteral("R");
    QString richtung = QStringLiteral("V");
    QDate vonDatum, bisDatum;
    int neueRL = 0, lastRL = 0;
    QDate rlDatum;
    QString rlTyp = QStringLiteral("393");
    QString ilnRES;               // issuer
    QString ilnREE;               // list receiver (the last document's BE_ILN)
    QString exportDateiname;      // as entered
    QString kundenName;
    qint64 kundenNr = 0;
    QList<qint64> kunden;         // XML run: the selected customers
    QString kdNummer, lfNummer, kundenOrt;
    QString suffix;               // ".TXT"; XML: the file-name prefix
    bool mitRL = false;
    QString xmlVerzeichnis;
    QString dateFormat;           // "yyyyMMdd" (SEE), "dd.MM.yyyy" (RWE)
};

// One slot of the list's VAT totals.
struct VatSlot
{
    double satz = 0;
    Currency netto, mwst, brutto;
};

class TDMEDI
{
public:
    explicit TDMEDI(kh::db::Connection& conn);
    ~TDMEDI();
    TDMEDI(const TDMEDI&) = delete;
    TDMEDI& operator=(const TDMEDI&) = delete;

    kh::db::Connection& connection() const { return m_conn; }

    // --- data -------------------------------------------------------------
    // Reads the company data (each value trimmed).
    void openFirma();
    const EdiFirma& firma() const { return m_firma; }
    EdiFirma& firma() { return m_firma; }

    // "SELECT * FROM EDIKUNDEN ORDER BY 1"; false with "Es sind keine
    // EDI-Kunden definiert" when the view holds nobody.
    bool openKunden();
    kh::db::Query& Qy_Kunden() { return *m_kunden; }

    // The documents of the run by date range and customer(s), all bound.
    void openBeleg();
    kh::db::Query& Qy_Beleg() { return *m_beleg; }
    // The lines (A, P, T) of a document in line order.
    void openBelegpos(const EdiBeleg& beleg);
    kh::db::Query& Qy_Belegpos() { return *m_pos; }
    void closeAll();

    // The customer's article record of a line (cached per run).
    void findAdrArt(EdiPosition& pos);
    void resetAdrArtCache() { m_adrArt.clear(); }

    EdiRunParams params;
    EdiBuffer SH_EDI;                 // the list file of the current export
    QList<EdiBelegKey> SH_BELEGE;     // documents written by the last export
    int lineCounter = 0;              // the current document's line counter

    // --- VAT totals ---------------------------------------------------------
    // Reset empties the totals, Add adds a document, Close fills MD_KOPFEDI
    // (one row per rate, in the order the rates came first) and the slots.
    enum class Summen { Reset, Add, Close };
    void SummenMwSt(Summen action, const EdiBeleg* beleg = nullptr);
    kh::db::MemTable& MD_KOPFEDI() { return *m_kopf; }
    Currency sumBrutto, sumNetto;
    std::array<VatSlot, 3> slot{};

    // The list-counter row of a customer: KH_I3 and KH_D1.
    void SetRLNummer(const QString& kundenNr, int rlNummer, const QDate& rlDatum);

    // --- record fillers -----------------------------------------------------
    void SEEKopf(const EdiBeleg& b);
    void SEEPosition(const EdiPosition& p, const EdiBeleg& b);
    void SEEBelegende(const EdiBeleg& b);
    void SEEListenende();

    void VMRStart();
    void VMRKopf(const EdiBeleg& b);
    void VMRPosition(const EdiPosition& p);
    void VMRBelegende(const EdiBeleg& b);

    // The fields every RWE record starts with, written at out (room for 51
    // bytes; a record type of at most three characters); the end of the
    // bytes written. Inline: every record starts with it.
    char* RWEPrefix(char* out, QLatin1StringView satzart, const EdiBeleg& b) const
    {
        if (m_rwePrefixNummer != b.nummer || m_rwePrefixGutschrift != b.gutschrift() || m_rwePrefixSize == 0)
            makeRWEPrefix(b);
        if (satzart.size() > 3) [[unlikely]]
            rweSatzartTooLong();
        copyBytes(out, satzart.data(), satzart.size());
        out += satzart.size();
        std::memcpy(out, m_rwePrefix.data(), m_rwePrefix.size());
        return out + m_rwePrefixSize;
    }
    void RWEKopf(const EdiBeleg& b);
    void RWEPosition(const EdiPosition& p, const EdiBeleg& b);
    void RWEBelegende(const EdiBeleg& b);
    void RWEBelegsumme(const EdiBeleg& b);

    // A date in the run's converter date format; "" for an invalid date.
    QString DatumText(const QDate& d) const;

private:
    kh::db::Connection& m_conn;
    EdiFirma m_firma;
    std::unique_ptr<kh::db::Query> m_kunden, m_beleg, m_pos, m_adr;
    std::unique_ptr<kh::db::MemTable> m_kopf;
    // The rows of the VAT totals while documents are added.
    struct KopfRow
    {
        double satz = 0;
        double satzKey = 0;   // its own key (rateKey(satz)), what later rates are matched against
        Currency netto, mwst;
    };
    std::vector<KopfRow> m_kopfRows;
    QHash<QString, std::pair<QString, QString>> m_adrArt;
    QHash<QString, bool> m_adrArtFound;
    // SEE: the document's flag text; RWE: discounts by rate class 0, 7, 19, 10.7.
    QString m_button;
    std::array<double, 4> m_rweRabatt{};
    // RWE: the prefix of the current document's records after the record type.
    void makeRWEPrefix(const EdiBeleg& b) const;
    [[noreturn]] static void rweSatzartTooLong();
    mutable std::array<char, 48> m_rwePrefix{};
    mutable qsizetype m_rwePrefixSize = 0;
    mutable qint64 m_rwePrefixNummer = 0;
    mutable bool m_rwePrefixGutschrift = false;
};

} // namespace kh::khedi
