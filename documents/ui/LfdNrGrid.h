#pragma once
// "DBG_Nr": the narrow grid beside a document's line grid showing each
// line's running number ("Nr.") and the document the line came from
// ("Urbeleg"). It reads the line dataset the line grid shows, never writes
// it, and keeps row height and scroll position with the line grid it
// accompanies.
//
// Two views, each switched by its own menu check mark: the running number
// with its source document, or the running number alone in a strip 24
// pixels wide on silver. Hidden while neither is on; the first one wins
// while both are.

#include "core/ui/DBGrid.h"

#include <QPointer>
#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

class EKZeilenModell;

class LfdNrGrid : public DBGrid
{
    Q_OBJECT
public:
    // zeilen: the lines; nrFeld and urbelegFeld: their number and source-document fields.
    explicit LfdNrGrid(kh::db::DataSet& zeilen, QWidget* parent = nullptr,
                       const QString& nrFeld = QStringLiteral("BP_POSNR"),
                       const QString& urbelegFeld = QStringLiteral("BP_URBELEG"));
    ~LfdNrGrid() override;

    // The width of the number-only strip.
    static constexpr int SchmaleBreite = 24;

    // Keeps row height and vertical scroll position with the line grid.
    void begleiten(QTableView* zeilenGrid);
    // Takes the line grid's row height and scroll position again (after its row height changed).
    void angleichen();

    // "lfd.Nr/Urbeleg anzeigen": number and source document.
    void setMitUrbeleg(bool an);
    bool mitUrbeleg() const { return m_mitUrbeleg; }
    // "laufende Nummer anzeigen": the number alone, narrow, silver.
    void setNurNummer(bool an);
    bool nurNummer() const { return m_nurNummer; }

    EKZeilenModell* modell() const { return m_modell; }

private:
    void anwenden();

    EKZeilenModell* m_modell = nullptr;
    QPointer<QTableView> m_zeilenGrid;
    bool m_mitUrbeleg = false;
    bool m_nurNummer = false;
    bool m_imAngleichen = false;
};

} // namespace kh
