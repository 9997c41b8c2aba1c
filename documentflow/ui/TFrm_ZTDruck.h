#pragma once
// "Zahlungsträgerdruck": payments to suppliers in ranges of supplier, dates
// and payment number, copied into a working copy whose rows are marked,
// corrected or added and printed as payment media. Nothing is written back.

#include "core/ui/TFrm_Standard.h"

#include <QVariant>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBNavigator;
class TCheckDBGrid;
class TDMOP;

class TFrm_ZTDruck : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_ZTDruck(TDMOP& module, QWidget* parent = nullptr);
    ~TFrm_ZTDruck() override;

    QPushButton* SB_Daten = nullptr;
    QPushButton* SB_Neu = nullptr;
    QToolButton* SB_Drucken = nullptr;
    DBNavigator* Navigator = nullptr;
    QLineEdit* CE_VLiefer = nullptr;
    QLineEdit* CE_BLiefer = nullptr;
    QLineEdit* DE_VBeleg = nullptr;
    QLineEdit* DE_BBeleg = nullptr;
    QLineEdit* DE_VZahl = nullptr;
    QLineEdit* DE_BZahl = nullptr;
    QLineEdit* DE_VFall = nullptr;
    QLineEdit* DE_BFall = nullptr;
    QLineEdit* CE_VZahlart = nullptr;
    QLineEdit* CE_BZahlart = nullptr;
    QLabel* LB_AnzahlKopie = nullptr;
    QLabel* LB_AnzahlQuery = nullptr;
    TCheckDBGrid* Grid = nullptr;

    // The list print dialog on the working copy; its main pipeline covers
    // the current row only when aktuelle is set.
    std::function<void(kh::db::DataSet& data, bool aktuelle, const QString& mask, const QString& title)> Drucken;
    std::function<QVariant()> SucheLiefer, SucheZArt;
    // The edit dialog (ZTBearbeiten); tests put in their own.
    std::function<int(int mode)> Bearbeiten;

    void FormActivate() override;
    void FormClose() override;
    void SB_DatenClick();
    void Einzeldruck();
    void AllesDrucken();
    void NeuClick();

private:
    // The bounds from the edits, each falling back to its default.
    void grenzenAusFeldern();
    bool druckPruefen();
    void zaehlerAnzeigen();
    void spaltenAufbauen();

    TDMOP& m_module;
    bool m_gezeigt = false;
};

} // namespace kh
