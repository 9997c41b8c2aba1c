#pragma once
// The online declaration window: the sender's details and receivers, the
// preparation of the month's message and the hand-over to the sender.

#include "exchange/khintrastat/rules/TDMINTRASTAT.h"
#include "exchange/khintrastat/ui/IntrastatHooks.h"

#include "core/ui/TFrm_Standard.h"

#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_DB;

namespace kh::khintrastat {

// Our text of the notice behind "Wichtiger Hinweis".
extern const char* const kOnlineHinweis;

class TFrm_Online : public kh::TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Online(TDM_DB& dm, TDMINTRASTAT& is, IntrastatHooks hooks, QWidget* parent = nullptr);
    ~TFrm_Online() override;

    QPushButton *SB_Save = nullptr, *SB_Daten = nullptr, *SB_Online = nullptr, *SpeedButton1 = nullptr;
    QMap<QString, QLineEdit*> edits; // KH_A1 .. KH_A9, KH_A12
    QComboBox *CB_Empfaenger = nullptr, *CB_Berichtsempfaenger = nullptr;
    QLineEdit *ED_ErhebungsID = nullptr, *ED_Jahr = nullptr, *ED_Monat = nullptr;
    QLabel *LB_ZaehlerEingang = nullptr, *LB_ZaehlerAusgang = nullptr;
    QPlainTextEdit *MM_Bemerkung = nullptr, *MM_Protokoll = nullptr;
    QCheckBox* CB_Test = nullptr;

    void FormActivate() override;
    void SB_SaveClick();
    void SB_DatenClick();
    void SB_OnlineClick();
    const QString& datei() const { return m_datei; }

private:
    void speichern();

    TDM_DB& m_dm;
    TDMINTRASTAT& m_is;
    IntrastatHooks m_hooks;
    bool m_activated = false;
    QString m_datei;
};

} // namespace kh::khintrastat
