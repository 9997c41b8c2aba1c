/*
 * Declares a form that works on a data module supplied by its caller and keeps the article lookup
 * as a replaceable function member.
 */
#pragma once
// "Artikel-Adress-Information": the main articles with the customers and
// suppliers related to the current one.

#include "masterdata/ui/AdrArtDruck.h"

#include "core/ui/TFrm_Standard.h"

#include <QVariant>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kh::db { class DataSet; class DataSetModel; class Table; }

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

    // Takes no argument and returns the picked article as a QVariant. Calling an empty
    // std::function throws std::bad_function_call, so it must hold a target before a search uses
    // it.
    std::function<QVariant()> SucheArtikel;
    ListenDruck Drucken;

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
    // Held by reference, so the data module has to outlive the form.
    TDMADRART& m_dm;
    RelationenPipeline m_pipeline;
};

} // namespace kh
