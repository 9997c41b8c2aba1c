#pragma once
// What the article-price window does to the main articles and their weekly
// price lists, without the window: the session the window holds while it is
// open (filter handler of locked articles detached, price lists bound to the
// current article, the automatic calculation as a post hook after the
// module's rules) and the bulk runs over the filtered view.

#include "masterdata/PriceCalculation.h"
#include "masterdata/PriceFilter.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kh::db { class DataSet; class Connection; }

namespace kh {

class TDMSTAMM;

// The calculation table as the user left it: kept for the rest of the
// program run beside the parameter copy, which re-reading the parameter row
// overwrites. Empty until the user changed the table.
std::optional<Preiskalkulation>& laufKalkulation();

// The ten prices of the current main article, and writing them back (edit state).
std::array<Currency, PreislistenAnzahl> preiseVon(kh::db::DataSet& hauptartikel);
void preiseSetzen(kh::db::DataSet& hauptartikel, const std::array<Currency, PreislistenAnzahl>& preise);
// Recomputes the checked lists of the current main article (edit or insert state).
void artikelRechnen(kh::db::DataSet& hauptartikel, const Preiskalkulation& kalk);

// "VK-Preise rechnen" of the main-article window: the procedure
// SET_EKPREISINHA with the article, the kind ("1" percent, else amounts) and
// the purchase price.
void ekPreisInHauptartikel(kh::db::Connection& conn, const QString& artikel, const QString& art, Currency preis);

class ArtikelpreisSitzung
{
public:
    explicit ArtikelpreisSitzung(TDMSTAMM& stamm);
    ~ArtikelpreisSitzung();
    ArtikelpreisSitzung(const ArtikelpreisSitzung&) = delete;
    ArtikelpreisSitzung& operator=(const ArtikelpreisSitzung&) = delete;

    TDMSTAMM& stamm() const { return m_stamm; }

    // The calculation table; the automatic calculation reads it at each post.
    Preiskalkulation kalkulation;
    // "VK-Preis automatische berechnen".
    bool automatisch = false;
    // The calculation table as the window opens: the values of this run when
    // the user changed them before, otherwise the parameter copy's markups.
    Preiskalkulation startKalkulation() const;
    // Takes values entered into the table: into kalkulation, the parameter
    // copy's markups and the run's store.
    void kalkulationUebernehmen(const Preiskalkulation& kalk);

    // Opens the main articles (and the bound price lists). The locked filter of
    // the module stays detached while the session lives.
    void oeffnen();
    // "Filter setzen" / "Filter aufheben".
    void filterSetzen(const ArtikelpreisFilter& filter);
    void filterAufheben();
    bool filterAktiv() const { return m_filterAktiv; }

    // "Preise neu berechnen": after "Neuberechnung starten?" every article of the
    // view is calculated and posted; a failing article ends the run (the error
    // reaches the caller), the ones before keep their prices. False when declined.
    bool preiseNeuBerechnen();
    // "Ausführen": quelle/ziel 0 = purchase price, k = price list k.
    bool ausfuehren(int quelle, int ziel, Currency prozent, Currency betrag);

    // ---- weekly price lists of the current article -------------------------------
    // Adds a row for every list 1..10 the article has none of (whatever the list filter shows).
    void wochenlistenAnlegen();
    // F5: the current row; F6: every row of the article. False (nothing
    // changed) when a date is no valid date.
    bool geltungSetzen(const QString& von, const QString& bis);
    bool geltungFuerArtikel(const QString& von, const QString& bis);
    // "Geltungsbereich übernehmen": every row of every article of the view,
    // after the warning; the dates are checked like F5.
    bool geltungFuerAlle(const QString& von, const QString& bis);
    // F7: standard prices into the weekly rows; F8: weekly rows into the standard prices.
    void standardInWoche();
    void wocheInStandard();
    // "Wochenpreise in Standard übernehmen": F8 for every article of the view, after the warning.
    bool wochenpreiseFuerAlle();

private:
    template<class F> void ueberAlle(bool ohneAnzeige, F&& schritt);
    // As ueberAlle without display, in blocks of LaufBlock rows: each block's
    // articles locked and read together and posted in one transaction.
    template<class F> void blockweise(F&& schritt);
    static constexpr int LaufBlock = 100;
    void geltungZeilen(const QDate& von, const QDate& bis);
    void wochenInStandardSchreiben();

    TDMSTAMM& m_stamm;
    std::function<bool(kh::db::DataSet&)> m_filterHandler;
    std::function<void(kh::db::DataSet&)> m_beforePost;
    QString m_preiseSql;
    bool m_filterAktiv = false;
};

} // namespace kh
