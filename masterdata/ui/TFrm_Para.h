#pragma once
// The parameter window "Mandantenparameter": company data, number ranges,
// mail settings, the option check boxes of the settings pages, the producer
// settlement structure and the standard window size. Only the superuser opens
// it; saving writes the action log.

#include "core/ui/TFrm_Standard.h"

#include "masterdata/NumberRangePage.h"

#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace kh {

class TDMBASIS;
class TDMSTAMM;
enum class OptionFamily;

class TFrm_Para : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Para(TDMSTAMM& stamm, TDMBASIS& basis, QWidget* parent = nullptr);
    ~TFrm_Para() override;

    // ---- hooks the program sets ---------------------------------------------------
    // The tenant's USER directory (who has the sales entry open).
    QString BenutzerVerzeichnis;
    // SP_SETPROTOKOLL(user, action, number, text); default: the procedure SET_PROTOKOLL.
    std::function<void(const QString&, const QString&, qint64, const QString&)> Protokoll;
    // Connection test of the mail server (host, port, authentication, user,
    // password); throws on failure.
    std::function<void(const QString&, int, bool, const QString&, const QString&)> VerbindungTesten;
    // After closing: re-read parameters, company data and number ranges.
    std::function<void()> NachSchliessen;

    // ---- operations ----------------------------------------------------------------
    // First activation: opens the rows, reads them into the controls.
    void Oeffnen();
    void ParameterLesen();
    void ParameterSchreiben();
    void EZSTRUKTURLesen();
    void EZSTRUKTURSchreiben();
    void NummernLesen();
    void NummernSchreiben();
    // "&Speichern " and "Nummernkreise speichern".
    void SpeichernClick();
    void NummernSpeichernClick();
    void TestClick();
    // Every typed number of the window (not the number ranges) is one:
    // otherwise "ungültige Eingabe", the focus on that field, and false.
    bool ZahlenPruefen();
    // The deposit-digit check when the focus leaves the group "Pfandarten".
    bool PfandStellenPruefen();
    // Shows a page of the settings tree by its caption.
    void SeiteZeigen(const QString& caption);

    QCheckBox* optionBox(OptionFamily family, int n) const;

    void FormActivate() override;
    void FormClose() override;

    // ---- controls ------------------------------------------------------------------
    QTreeWidget* TV_Einstellungen = nullptr;
    QStackedWidget* Seiten = nullptr;
    QPushButton* SB_Speichern = nullptr;
    QPlainTextEdit* ED_Firmenname = nullptr;
    QMap<QString, QLineEdit*> Felder;       // parameter column -> field
    QComboBox* CB_Sprache = nullptr;
    QLabel* LB_Geschaeftsjahr = nullptr;
    // First and last day of the fiscal year, read-only.
    QLabel *LB_GJahrVon = nullptr, *LB_GJahrBis = nullptr;
    QLabel* LB_Abgerechnet = nullptr;
    QLineEdit* ED_SysPass = nullptr;
    QGroupBox* GB_Pfandarten = nullptr;
    QLineEdit *ED_PfLaenge = nullptr, *ED_PfVon = nullptr, *ED_PfBis = nullptr;
    std::array<QLineEdit*, 10> ED_Faktor{};
    std::array<QLineEdit*, 10> ED_Aufschlag{};
    QLineEdit *ED_FensterX = nullptr, *ED_FensterY = nullptr;
    // Number ranges: von, bis, letzte Nummer per line.
    QList<std::array<QLineEdit*, 3>> ED_Nummern;
    QPushButton *SB_NummernLesen = nullptr, *SB_NummernSpeichern = nullptr;
    // Mail row.
    QMap<QString, QLineEdit*> MailFelder;  // KH_A1.. -> field
    QCheckBox* CB_Authentifizierung = nullptr;
    std::array<QRadioButton*, 4> RB_Versand{};
    QPushButton* SB_Test = nullptr;
    // Producer structure: per block and row name, sign, factor box and field, value box and field.
    struct EzZeileControls
    {
        QLineEdit* name;
        QComboBox* sign;
        QCheckBox* factorUsed;
        QLineEdit* factor;
        QCheckBox* valueUsed;
        QLineEdit* value;
    };
    std::array<QList<EzZeileControls>, 4> EzControls;
    QCheckBox* CB_Warenwert = nullptr;
    QLineEdit* ED_MwSt = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* firmenSeite();
    QWidget* nummernSeite();
    QWidget* mailSeite();
    QWidget* optionsSeite(const QString& page);
    QWidget* strukturSeite();
    void addOptions(QWidget* into, const QString& place);
    void seiteBetreten(const QString& caption);
    void protokoll(const QString& text);

    TDMSTAMM& m_stamm;
    TDMBASIS& m_basis;
    QMap<QString, QWidget*> m_seiten;
    QMap<QString, QCheckBox*> m_optionen; // lower-case name -> box
    bool m_geoeffnet = false;
};

// The window while it exists (the structure routines find their controls through it).
extern TFrm_Para* Frm_Para;

} // namespace kh
