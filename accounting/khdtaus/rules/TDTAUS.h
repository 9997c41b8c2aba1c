#pragma once
// The DTAUS bank file in memory: one A record (header), one C record per
// payment, one E record (trailer with counts and control sums). The caller
// sets the header once per file, fills the current-record buffer once per
// payment, posts it and saves the file. The component knows no database.
//
// Every value goes through the DTAUS character rules (upper case, umlauts
// spelled out, only blank $ % & + , - . / 0-9 A-Z). A payment the record
// cannot carry (bank code outside 10000000..89999999, an account that is not
// 1 to 10 digits, an amount not above zero or beyond the field, a payee name
// longer than the record's two name parts) is refused when posted, with a
// message naming the field and the value; nothing of it reaches the file.
// The trailer sums are kept as 64-bit integers by each post.

#include "core/base/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace kh::dtaus {

// A value the file cannot carry, or a file that cannot be saved.
class DtausError : public std::runtime_error
{
public:
    explicit DtausError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

enum class t_Waehrung { DM, Euro };

// The character rules of every text and number field.
QString TextBereinigen(const QString& text);
// Numeric rule: blanks become "0", every other non-digit goes, right-aligned
// with leading zeros, a longer result keeps its leftmost digits.
QString NumerischesFeld(const QString& value, int width);

// The checks a payment must pass; empty when fine, else the message.
QString PruefeBLZ(qint64 blz);
QString PruefeKonto(const QString& konto);
QString PruefeBetrag(Currency betrag);
QString PruefeName(const QString& name);

// The text keys by position (0 "04000" ... 10 "54000"); empty for a position without a key.
QString Textschluessel(int position);

class tDTA_Satz_A
{
public:
    tDTA_Satz_A();
    bool Lastschriften = true;
    bool Kundendiskette = true;
    t_Waehrung Waehrung = t_Waehrung::Euro;
    qint64 BLZ = 0;
    QString Name;            // cleaned, at most 27 characters
    QDate Erstellungsdatum;
    QDate Ausfuehrungstermin;
    QString Kontonummer = QStringLiteral("0000000000");
    QString Referenznummer = QStringLiteral("0000000000");

    QByteArray bild() const;   // the 128 bytes
};

// One extension part: type "01" name, "02" purpose, "03" originator.
struct tDTA_Erweiterung
{
    QString typ;
    QString text;
};

class tDTA_Satz_C
{
public:
    qint64 BLZ = 0;
    QString Kontonummer = QStringLiteral("0000000000");
    int Textschluessel = 1;
    qint64 Kundennummer = 0;
    std::int64_t CentDM = 0;
    std::int64_t CentEuro = 0;
    bool InEuro = true;
    qint64 AuftraggeberBLZ = 0;
    QString AuftraggeberKonto = QStringLiteral("0000000000");

    // The three texts; setting them rebuilds the extension parts.
    void setTexte(const QString& name, const QString& zweck, const QString& auftraggeber);
    // The same for texts already cleaned by TextBereinigen.
    void setTexteBereinigt(QByteArray name, QByteArray zweck, QByteArray auftraggeber);
    QString Name() const { return QString::fromLatin1(m_name.left(27)); }
    QString Verwendungszweck() const { return QString::fromLatin1(m_zweck.left(27)); }
    QString Auftraggeber() const { return QString::fromLatin1(m_auftraggeber.left(27)); }
    void setAuftraggeber(QByteArray auftraggeber) { setTexteBereinigt(m_name, m_zweck, std::move(auftraggeber)); }
    std::vector<tDTA_Erweiterung> Erweiterungen() const;
    int Satzlaenge() const { return 187 + 29 * AnzahlTeile(); }
    int AnzahlTeile() const { return m_teileName + m_teileZweck + m_teileAuftraggeber; }

    // The constant block (256 bytes) followed by its extension segments.
    void schreibeBild(QByteArray& out) const;

private:
    QByteArray m_name, m_zweck, m_auftraggeber;   // cleaned, whole (as far as the parts take them)
    int m_teileName = 0, m_teileZweck = 0, m_teileAuftraggeber = 0;
};

class tDTA_Satz_E
{
public:
    std::int64_t Anzahl = 0;
    std::int64_t SummeDM = 0;     // cents
    std::int64_t SummeKonto = 0;
    std::int64_t SummeBLZ = 0;
    std::int64_t SummeEuro = 0;   // cents

    void add(const tDTA_Satz_C& c, int sign);
    // The 128 bytes; DtausError when a count or sum exceeds its field.
    QByteArray bild() const;
};

class tDTA_AktuellerDatensatz
{
public:
    int SatzNummer = 0;
    qint64 BLZ = 0;
    QString Kontonummer;
    int Textschluessel = 1;
    double Kundennummer = 0;
    Currency BetragDM;
    Currency BetragEuro;
    bool InEuro = true;
    QString Name;
    QString Verwendungszweck;

    void setBetrag(Currency betrag);
    Currency Betrag() const { return InEuro ? BetragEuro : BetragDM; }
};

class TDTAUS
{
public:
    TDTAUS();
    ~TDTAUS();

    // A new, empty file; today is the creation and execution date.
    void NeueDatei(const QDate& heute = QDate::currentDate());
    void NeuerDatensatz();
    // Posts the buffer; DtausError (nothing changed) when it holds a value the record cannot carry.
    void DatensatzUebernehmen();
    void AuftraggeberUebertragen();
    // Recounts the trailer from the C records (the posts keep it already).
    void SummenBerechnen();
    void SchreibeInStream(QIODevice& stream) const;
    QByteArray Bild() const;
    // Writes the file to Dateiname under a temporary name and renames it
    // into place; the old file stays whole until then.
    void Speichern() const;
    // Called in Speichern once the bytes are written, before the rename (tests stop a run here).
    std::function<void()> VorDemUmbenennen;

    tDTA_AktuellerDatensatz& AktuellerDatensatz() { return m_puffer; }

    bool Lastschriften() const { return m_a.Lastschriften; }
    void setLastschriften(bool on) { m_a.Lastschriften = on; }
    bool Kundendiskette() const { return m_a.Kundendiskette; }
    void setKundendiskette(bool on) { m_a.Kundendiskette = on; }
    QString Kennzeichen() const;
    void setKennzeichen(const QString&) {}   // follows from the two flags
    qint64 BLZ() const { return m_a.BLZ; }
    void setBLZ(qint64 blz);
    QString Kundenname() const { return m_kundenname; }
    void setKundenname(const QString& name);
    // True when the last company name was longer than the originator's two parts.
    bool AuftraggeberGekuerzt() const { return m_gekuerzt; }
    QDate Erstellungsdatum() const { return m_a.Erstellungsdatum; }
    void setErstellungsdatum(const QDate& d);
    QString Kontonummer() const;
    void setKontonummer(const QString& konto);
    QString Referenznummer() const { return m_a.Referenznummer.mid(1, 8); }
    void setReferenznummer(const QString& ref) { m_a.Referenznummer = NumerischesFeld(ref, 10); }
    QDate Ausfuehrungstermin() const { return m_a.Ausfuehrungstermin; }
    void setAusfuehrungstermin(const QDate& d);
    t_Waehrung Waehrung() const { return m_a.Waehrung; }
    // DtausError once a payment is posted: the amounts would be lost.
    void setWaehrung(t_Waehrung w);
    const QString& Dateiname() const { return m_dateiname; }
    void setDateiname(const QString& name) { m_dateiname = name; }
    bool EOF_() const { return true; }
    bool BOF_() const { return true; }

    int AnzahlDatensaetze() const { return int(m_e.Anzahl); }
    Currency SummeEURO() const { return Currency::fromRaw(m_e.SummeEuro * 100); }
    double SummeKontoNummer() const { return double(m_e.SummeKonto); }
    double SummeBLZ() const { return double(m_e.SummeBLZ); }
    std::int64_t SummeKontoGanz() const { return m_e.SummeKonto; }
    std::int64_t SummeBLZGanz() const { return m_e.SummeBLZ; }

    const std::vector<std::unique_ptr<tDTA_Satz_C>>& CSaetze() const { return m_c; }

private:
    void fuelle(tDTA_Satz_C& c, const QByteArray& name) const;

    tDTA_Satz_A m_a;
    tDTA_Satz_E m_e;
    std::vector<std::unique_ptr<tDTA_Satz_C>> m_c;
    tDTA_AktuellerDatensatz m_puffer;
    QString m_dateiname = QStringLiteral("DTAUS0");
    QString m_kundenname;
    QByteArray m_auftraggeber;   // the company name cleaned, as the originator's two parts take it
    bool m_gekuerzt = false;
};

} // namespace kh::dtaus
