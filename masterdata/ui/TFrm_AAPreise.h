#pragma once
// "Kunden/Artikel-Preise": a customer's graduated prices for one article
// (levels 1 .. 10 of table PREISE, each with the quantity it applies from).

#include "core/ui/TFrm_Standard.h"

#include <QString>

class QLabel;
class QPushButton;

namespace kh::db { class DataSet; class DataSetModel; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMADRART;

class TFrm_AAPreise : public TFrm_Standard
{
    Q_OBJECT
public:
    // adressen stands on the customer, relation on the customer's article.
    TFrm_AAPreise(TDMADRART& dm, kh::db::DataSet& adressen, kh::db::DataSet& relation, QWidget* parent = nullptr);
    ~TFrm_AAPreise() override;

    DBNavigator* Navigator = nullptr;
    DBGrid* DBG_Preise = nullptr;
    QLabel *LB_Kunde = nullptr, *LB_Artikel = nullptr;
    QPushButton *SB_Zehn = nullptr, *SB_Neu = nullptr;

    QString Artikel;
    qint64 Adresse = 0;

    void FormActivate() override;
    void FormClose() override;
    void ZehnAnlegenClick();
    void NeuAnlegenClick();

private:
    void neuLaden();
    TDMADRART& m_dm;
    kh::db::DataSetModel* m_model = nullptr;
    bool m_offen = false;
};

// Opens the dialog for the current customer and relation, modally; its result.
int AdressArtikelPreise(kh::db::DataSet& adressen, kh::db::DataSet& relation);

} // namespace kh
