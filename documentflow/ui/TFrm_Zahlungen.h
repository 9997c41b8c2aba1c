#pragma once
// "Zahlungen": the receivables (mode 1, customers) and payables (mode 2,
// suppliers) desk. For the current address it lists the open items and the
// payments so far, books a payment for one item (F5) or for the marked items,
// recomputes open amounts, prints the account statement and, for customers,
// starts dunning. All writing goes through the payments module.

#include "core/db/DataSet.h"
#include "core/ui/GridSettings.h"
#include "core/ui/TFrm_Standard.h"

#include <QDate>
#include <QList>

#include <functional>

class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kh {

namespace db { class DataSetModel; class Table; }
namespace report { class DataSource; }
class DBGrid;
class DBNavigator;
class TDMOP;

class TFrm_Zahlungen : public TFrm_Standard, private db::DataSetListener
{
    Q_OBJECT
public:
    enum Modus { Kunden = 1, Lieferanten = 2 };

    TFrm_Zahlungen(TDMOP& dm, int modus, QWidget* parent = nullptr);
    ~TFrm_Zahlungen() override;

    int Modus = Kunden;
    // An address number to stand on after opening (0: none).
    qint64 Adressnummer = 0;

    // Top panel.
    QLabel* LB_Suchen = nullptr;
    QLineEdit* Ed_Suchen = nullptr;
    QToolButton* SB_Suchen = nullptr;
    QPushButton* BT_Kontoauszug = nullptr;
    QPushButton* BT_OPNeu = nullptr;
    QPushButton* BT_Beleginfo = nullptr;
    QPushButton* BT_Mahnung = nullptr;
    // Pages.
    QTabWidget* PC_Modus = nullptr;       // one page per mode, tabs hidden
    DBGrid* DBG_Adressen = nullptr;
    QTabWidget* PC_Unter = nullptr;       // "offene Posten", "bisherige Zahlungen"
    DBGrid* DBG_OP = nullptr;
    QLineEdit* Ed_Belegnummer = nullptr;
    QPushButton* BT_BelegSuchen = nullptr;
    QLineEdit* Ed_Faellig = nullptr;      // "fällig bis"
    QPushButton* BT_Faellig = nullptr;
    DBNavigator* Nav_OP = nullptr;
    QMenu* PM_OP = nullptr;
    DBGrid* DBG_Zahlungen = nullptr;
    QLineEdit* Ed_ZABeleg = nullptr;
    QPushButton* BT_ZASuchen = nullptr;
    QComboBox* CB_Sortierung = nullptr;
    DBNavigator* Nav_Zahlungen = nullptr;

    // The datasets of the mode.
    db::Table& Adressen();
    db::Table& Belege();
    db::Table& Zahlungen();

    // Dialog services (tests put in their own).
    std::function<int(bool nurLesen, const QString& caption, db::DataSet& zahlung, db::DataSet* adresse,
                      db::DataSet* beleg)> ZahlungsDialog;
    std::function<void(report::DataSource* daten, const QString& mask, const QString& caption)> DruckDialog;
    std::function<int(const QList<GridColumnState>& layout)> MahnungDialog;
    std::function<int(db::DataSet& beleg)> BelegZAInfoDialog;
    std::function<void(const QString& richtung, const QString& art, qint64 nummer)> BelegInfo;
    std::function<QVariant()> AdressAuswahl;
    std::function<QDate()> Heute = [] { return QDate::currentDate(); };

    // Handlers.
    void FormActivate() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;
    // Enter in the search field.
    void AdresseSuchen();
    void AdressAuswahlClick();
    void SummeAktualisieren();
    void MarkierteSumme();
    void EinzelZahlung();
    void MarkierteZahlung();
    void ZahlungZeigen();
    void ZahlungLoeschen();
    void SortierungGewaehlt(int index);
    void BelegSuchen();
    void ZahlungSuchen();
    void FaelligSetzen();
    void UnterseiteGewechselt(int index);
    void OPNeuBerechnen();
    void KontoauszugClick();
    void BeleginfoClick();
    void MahnungClick();
    void OPDoppelklick();

    // The rows of the open-items grid in the order they were marked.
    const QList<int>& Markiert() const { return m_markiert; }

private:
    void dataSetEvent(db::DataSet& ds, db::DataSetEvent event, const db::Field* field) override;
    void markierungGeaendert();
    // Puts the grid's current row on the dataset's record, selecting it unless
    // the grid's selection (the marked rows) is to stay as it is.
    void gridAufCursor(QAbstractItemView* grid, db::DataSet& ds, bool markierungBehalten);
    bool aufOffenePosten() const;
    void buildTop();
    void buildPage();

    TDMOP& m_dm;
    bool m_geoeffnet = false;
    QList<int> m_markiert;
    db::DataSetModel* m_adressModel = nullptr;
    db::DataSetModel* m_opModel = nullptr;
    db::DataSetModel* m_zaModel = nullptr;
    QString m_letzteAdresse;
};

} // namespace kh
