#pragma once
// "Artikel-Adress-Information": the main articles with the customers and
// suppliers related to the current one.

#include "core/ui/TFrm_Standard.h"

#include <QVariant>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kh::db { class DataSet; class DataSetModel; class Table; }
namespace kh::report { class DataSetSource; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMADRART;

class TFrm_ArtAdr : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_ArtAdr(TDMADRART& dm, QWidget* parent = nullptr);
    ~TFrm_ArtAdr() override;

    DBNavigator *Navigator = nullptr, *Zeilen = nullptr;
    QLineEdit* ED_Artikel = nullptr;
    QPushButton* SB_Drucken = nullptr;
    QComboBox* CB_Sortierung = nullptr;
    QTabWidget* PC_Seiten = nullptr;
    DBGrid *DBG_Artikel = nullptr, *DBG_Kunden = nullptr, *DBG_Lieferanten = nullptr;

    std::function<QVariant()> SucheArtikel;
    std::function<void(kh::db::DataSet& daten, const QString& mask, const QString& caption)> Drucken;

    bool kundenSeite() const;
    kh::db::Table& relationen();

    void FormActivate() override;
    void FormClose() override;
    void SeiteWechseln();
    void ArtikelSuchen(bool auswahl);
    void Sortieren();
    void DruckenClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDMADRART& m_dm;
    std::unique_ptr<kh::report::DataSetSource> m_pipelineQuelle;
};

} // namespace kh
