#pragma once
// Turnover statistics per customer, supplier or article over a period, from
// four statements that files of the tenant's SQL directory may replace, and
// the revenue list per sales line. The file statements and the statements
// users load run through the statement runner: read-only, one statement, the
// values bound by position in the order their markers appear.

#include "core/db/MemTable.h"
#include "core/db/Query.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace kh {

class StatementRunner;

enum UmsatzSeite { Kundenumsatz = 0, Lieferantenumsatz = 1, Artikelumsatz = 2 };

// What a page of the window holds, as typed.
struct UmsatzAuswahl
{
    UmsatzSeite seite = Kundenumsatz;
    QString vonNummer, bisNummer;   // address numbers; articles: article numbers
    QString vonGruppe, bisGruppe;   // address groups; articles: product groups
    QString vonLand, bisLand;       // not on the article page
    QDate vonDatum, bisDatum;       // invalid: not filled in
    QString selektion;              // the selection code field
    int sortierung = 0;
    bool mitEinkauf = false;        // articles: "Mit Einkaufsdaten"
    bool mitLieferscheinen = false; // "Mit Lieferscheinen ?"
    bool nachLieferdatum = false;   // "Zeitkriterium": "nach Lieferdatum"
};

// The ranges of a run after the fallbacks for empty fields.
struct UmsatzBereich
{
    qint64 vonNummer = 0, bisNummer = 0;
    qint64 vonGruppe = 0, bisGruppe = 0;
    QString vonLand, bisLand;       // the articles page keeps those of the last address run
    QString vonArtikel, bisArtikel;
    QDate vonDatum, bisDatum;
};

// Reads the selection into the ranges (countries of the article page stay
// those of bereich). Throws std::invalid_argument for a group that is no
// whole number.
void SetParameter(const UmsatzAuswahl& a, UmsatzBereich& bereich, const QDate& heute);

// The report values of a run: names and texts.
void SetSQLTemp(const UmsatzAuswahl& a, const UmsatzBereich& b, QVariantList& names, QVariantList& values);

class TDMSTATISTIK
{
public:
    explicit TDMSTATISTIK(kh::db::Connection& conn);
    ~TDMSTATISTIK();
    TDMSTATISTIK(const TDMSTATISTIK&) = delete;
    TDMSTATISTIK& operator=(const TDMSTATISTIK&) = delete;

    kh::db::MemTable Qy_Kunden, Qy_Liefer, Qy_Artikel;
    kh::db::Query Qy_Erloese;

    QStringList SQLKunden, SQLLiefer, SQLArtikel, SQLArtikelEK, SQLSort;

    // The built-in statements (also the shipped files SSQL_US001.SQL .. 004).
    static QStringList standardKunden();
    static QStringList standardLiefer();
    static QStringList standardArtikel();
    static QStringList standardArtikelEK();
    static QString dateiName(int holder);   // 0..3: "SSQL_US001.SQL" ..

    // Loads each of the four files of the directory that exists into its
    // holder; false when any is missing (the caller shows the notice).
    bool LoadSQLScripte(const QString& sqlDirectory);
    // Loads a file into the holder of the page (articles: the sales-only
    // statement). Throws when it cannot be read.
    void LoadExternesSQL(UmsatzSeite seite, const QString& path);

    // The statement's lines with the invoice/credit-note list widened by
    // delivery notes; the holders keep theirs.
    static QStringList SetLSOption(const QStringList& lines);
    void SetKUNDENSort(int order);
    void SetLieferSort(int order);
    void SetArtikelSort(int order);

    // The whole statement of a run and its bound values by name.
    QString anweisung(const UmsatzAuswahl& a, const UmsatzBereich& b, QVariantMap& werte);
    // Runs the page's statistic through the runner into its result table.
    void aufbereiten(StatementRunner& runner, const UmsatzAuswahl& a, const UmsatzBereich& b);

    kh::db::MemTable& ergebnis(UmsatzSeite seite);
    // The statement of the page's last run (empty before one).
    QString letzteAnweisung(UmsatzSeite seite) const { return m_letzte[seite]; }

private:
    QString m_letzte[3];
};

extern TDMSTATISTIK* DMSTATISTIK;

// The revenue list: the sales lines of an article range in a period by
// document or delivery date, into Qy_Erloese with bound values.
void erloeseAufbereiten(kh::db::Query& query, const QString& vonArtikel, const QString& bisArtikel, const QDate& von,
                        const QDate& bis, bool nachLieferdatum);

} // namespace kh
