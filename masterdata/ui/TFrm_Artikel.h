#pragma once
// "Lager/Partien": the stock articles with stock, inventory, purchase and
// sales figures, coloured by stock state and filtered by "Anzeigeoptionen",
// the lots of the current article below, the main article's prices in the
// status bar, and the stock list print.

#include "core/ui/TFrm_Standard.h"

#include "core/db/Table.h"

#include <QVariant>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace kh::db { class DataSetModel; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMSTAMM;

class TFrm_Artikel : public TFrm_Standard, public kh::db::DataSetListener
{
    Q_OBJECT
public:
    explicit TFrm_Artikel(TDMSTAMM& stamm, QWidget* parent = nullptr);
    ~TFrm_Artikel() override;

    // The main article of the current stock article and its lots.
    kh::db::Table Tb_Haupt, Tb_Partie;

    DBNavigator* Navigator = nullptr;
    QLineEdit *ED_Suche = nullptr, *ED_Haupt = nullptr, *ED_Partie = nullptr;
    QPushButton *SB_Haupt = nullptr, *SB_Zusatz = nullptr, *SB_Drucken = nullptr;
    QComboBox* CB_Anzeige = nullptr;
    DBGrid *DBArtikelGrid = nullptr, *DBG_Partie = nullptr;
    QSplitter* Splitter = nullptr;

    // The lot window for one lot (no document lines), the article pick list,
    // the print dialog (stock articles, lots, mask, caption) and the user's
    // directory (KISTENHOF.INI); the program's own by default.
    // Opens the lot window on the lot table's current row (no document lines).
    std::function<void(kh::db::DataSet& partie)> ShowPartie;
    std::function<QVariant()> SucheArtikel;
    std::function<void(kh::db::DataSet& artikel, kh::db::DataSet& partien, const QString& mask, const QString& caption)>
        Drucken;
    std::function<QString()> BenutzerVerzeichnis;

    void FormActivate() override;
    void FormClose() override;
    void AnzeigeChange(int option);
    void Suchen(const QString& text);
    void ZusatzClick();
    void DruckenClick();
    void StatusZeigen();

    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hauptSuchen();
    TDMSTAMM& m_stamm;
    kh::db::DataSetModel *m_artikelModel = nullptr, *m_partieModel = nullptr;
    QString m_suchFeld;
    bool m_aktiviert = false;
};

} // namespace kh
