#pragma once
// The document takeover dialog: the documents of the source type in a list,
// several marked at once, taken over into the target type on "Übernahme
// starten" (the rules are TDMWANDELN's).

#include "core/ui/TFrm_Standard.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace kh {

class DBGrid;
class DBNavigator;
class TDMWANDELN;

class TFrm_uebernahme : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_uebernahme(TDMWANDELN& module, const QString& richtung, const QString& zielArt, QWidget* parent = nullptr);
    ~TFrm_uebernahme() override;

    QPushButton* Bt_Starten = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QLineEdit* Ed_Suchen = nullptr;
    QGroupBox* RG_EKART = nullptr;
    QRadioButton* RG_EKART0 = nullptr;
    QRadioButton* RG_EKART1 = nullptr;
    QDateEdit* DE_Belegdatum = nullptr;
    QCheckBox* CB_Pos = nullptr;
    QLabel* ST_ANZ = nullptr;
    DBGrid* DBG_Beleg = nullptr;
    DBGrid* DBG_BelegPos = nullptr;

    const QString& QuellArt() const { return m_quelle; }
    void FormActivate() override;
    void FormClose() override;
    void Bt_StartenClick();
    void RG_EKARTClick(int item);
    // The BE_LFDNR of the marked documents in list order.
    QList<qint64> markierteBelege() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCaption();
    // Asks for a text and searches the field (F3, double click on a title).
    void suchen(const QString& field);
    void updateCount();
    TDMWANDELN& m_module;
    QString m_richtung;
    QString m_quelle;
    QString m_ziel;
    bool m_activated = false;
};

// Opens the takeover for direction ("V"/"E") and target type, modally.
void Get_BelegWandeln(const QString& richtung, const QString& zielArt);

} // namespace kh
