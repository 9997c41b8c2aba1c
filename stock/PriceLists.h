#pragma once
// "Preislisten": the prices of the main articles from the views PREISLISTE
// (purchase price and the ten sales price lists side by side), PREISLISTEW
// (the weekly prices of one price list) and PREISLISTEAEND (the prices of one
// price list changed since a day). Every value of the choice is bound.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <optional>

namespace kh {

namespace db { class Query; class DataSet; }

struct PreislistenAuswahl
{
    QString vonArt = QStringLiteral("0"), bisArt = QStringLiteral("ZZZZZZZ");
    QString vonWgr = QStringLiteral("0"), bisWgr = QStringLiteral("99999");
    int sortierung = 0;           // "Artikelnummer" ... "Selektion"; -1 none
    bool nurBestand = false;
    bool ohneGesperrte = true;
    QString selektion;            // as typed, blanks where no letter is
    bool absolut = false;         // "Selektion nach absoluter Zeichenposition  "
    bool ek = true;               // "EK-Preise" ticked (normal and change lists)
    std::array<bool, 10> listen{true, true, true, true, true, true, true, true, true, true};
    bool woche = false;           // "Preise aus Wochenpreistabelle drucken"
    int wochenListe = 1;          // the price list chosen for the weekly table (1..10)
    std::optional<QDate> geaendertSeit;   // "Preisanderung seit"
};

struct PreislistenSQL
{
    QString hinweis;              // not empty: shown instead of building
    QStringList zeilen;
    QVariantMap werte;
};

inline const QString PreislistenEinHinweis = QStringLiteral("Bei Änderunsglisten bitte nur eine Preisliste auswählen");

PreislistenSQL preislistenStatement(const PreislistenAuswahl& a);

// Closes the query, writes the statement and its values and opens it; the
// notice when the choice cannot be built (the query stays closed).
QString preislisteAufbereiten(db::Query& query, const PreislistenAuswahl& a);

// The grid title of a column: the name from its fourth character on when it
// holds "_" ("HA_WGR" -> "WGR"), else the name.
QString preislistenTitel(const QString& field);

// Whether a column of the normal list is shown for the ticks.
bool preislistenSpalteSichtbar(const PreislistenAuswahl& a, const QString& field);

} // namespace kh
