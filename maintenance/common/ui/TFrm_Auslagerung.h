#pragma once
// "Datenauslagerung": the year-end closing's window over TDMABSCHLUSS. It
// holds the year fields and the protocol; "Datencheck + Backup" and
// "Abschluss starten" run under the progress window.

#include <QDate>
#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace kh {

class TDMABSCHLUSS;

class TFrm_Auslagerung : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Auslagerung(TDMABSCHLUSS& abschluss, QWidget* parent = nullptr);

    QSpinBox* SE_Jahr = nullptr;
    QCheckBox* Cb_CopyaltJahr = nullptr;
    QSpinBox* SE_Archiv = nullptr;
    QLineEdit* Ed_Mandant = nullptr;
    QPlainTextEdit* Memo1 = nullptr;   // the fiscal year
    QPlainTextEdit* Memo2 = nullptr;   // the company: name, street, town
    QPlainTextEdit* Memo = nullptr;
    QLabel* LB_Warnung = nullptr;
    QGroupBox* GB_Abschluss = nullptr;   // holds the year, the deletion limit and the tenant
    bool ProtokollErledigt = true;
    std::function<void()> closeAll;
    // Prints the protocol through the report engine (A4, "Protokoll Jahresabschluss").
    std::function<void(const QStringList& lines, int jahr)> protokollDrucken;
    std::function<QDate()> heute = [] { return QDate::currentDate(); };

    // The window as a program of its own (the year-end closing): oeffnen
    // runs at the first activation after the notice (the database and the
    // user; false ends the window before it reads anything), trennen closes
    // the database when the window closes. Set both, then call
    // JahresabschlussTexte for the program's own texts.
    struct Eigenstaendig
    {
        std::function<bool()> oeffnen;
        std::function<void()> trennen;
    } eigenstaendig;
    void JahresabschlussTexte();

    void SE_ArchivChange();
    void SB_1Click();
    void BB_StartClick();
    // Saves the protocol; false when it could not be written.
    bool ProtokollSpeichern(const QString& file);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void takeValues();
    TDMABSCHLUSS& m_ab;
    bool m_activated = false;
};

} // namespace kh
