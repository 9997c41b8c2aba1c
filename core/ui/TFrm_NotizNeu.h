#pragma once
// "Neuen Termin/Notiz": one new appointment (a NOTIZEN row with NO_ART "T")
// for the user himself or a colleague. The row is posted only when it has a
// responsible user, a subject and a date; otherwise the window stays open
// with what was typed. The text is plain text: the appointment list prints
// and mails it.

#include "core/ui/TFrm_Standard.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TDM_DB;

namespace kh::db { class Connection; class DataSet; class Query; }

namespace kh {

class DataBinder;

// What the window takes from the program.
struct TerminUmgebung
{
    kh::db::Connection* connection = nullptr;
    // CheckUserRecht: false (after the rights message) when the user lacks the right.
    std::function<bool(int recht)> recht;
    QString benutzer;          // the logged-in user's login name (NO_USER)
    QStringList benutzerIds;   // the user list "USER"
    QStringList benutzerNamen; // the user list "USERNAME", same order
    // The customer and supplier pick lists; Null when nothing was chosen.
    std::function<QVariant()> sucheKunden;
    std::function<QVariant()> sucheLiefer;
    std::function<void(QObject* form)> ladeHilfeKontext;
};

// The pick lists the program installs for the address reference
// (PG_SucheKunden, PG_SucheLiefer).
struct TerminPicklisten
{
    std::function<QVariant()> kunden;
    std::function<QVariant()> lieferanten;
};
TerminPicklisten& terminPicklisten();

// The environment of the central data module: its connection, the user's
// rights and name, the user lists and the installed pick lists.
TerminUmgebung terminUmgebung(TDM_DB& dm);

class TFrm_NotizNeu : public TFrm_Standard
{
    Q_OBJECT
public:
    // notizen: the caller's notes dataset, or null for the window's own
    // query Qy_Termine.
    TFrm_NotizNeu(TerminUmgebung umgebung, kh::db::DataSet* notizen, qint64 adresse, const QString& referenz,
                  QWidget* parent = nullptr);
    ~TFrm_NotizNeu() override;

    std::unique_ptr<kh::db::Query> Qy_Termine;
    kh::db::DataSet& Notizen() const { return *m_ds; }

    QComboBox* CB_Verantwortlich = nullptr;
    QDateEdit* ED_Termindatum = nullptr;
    QLineEdit* ED_Betreff = nullptr;
    QPlainTextEdit* ME_Text = nullptr;
    QLineEdit* ED_Referenz = nullptr;
    QToolButton* SB_Referenz = nullptr;
    QMenu* PM_Adresse = nullptr;
    QLineEdit* ED_Referenz1 = nullptr;
    QCheckBox* CB_Erledigt = nullptr;
    QLabel* LB_Benutzer = nullptr;
    QLabel* LB_Aenderung = nullptr;
    QPushButton* Sb_save = nullptr;
    QPushButton* SB_Abbruch = nullptr;

    // The checks for saving, in order; false after the first message.
    bool Pruefen();
    void SpeichernClick();
    // F5 / "Kunden" and F6 / "Lieferanten".
    void KundeWaehlen();
    void LieferantWaehlen();

    void FormShow() override;
    bool FormKeyPress(QKeyEvent* event) override;
    void reject() override;

private:
    void neueZeile();
    void referenzUebernehmen(const QVariant& schluessel);
    void schliessen(int result);

    TerminUmgebung m_env;
    kh::db::DataSet* m_ds = nullptr;
    qint64 m_adresse = 0;
    QString m_referenz;
    DataBinder* m_binder = nullptr;
    bool m_zeileAngelegt = false;
};

// Opens the window for one new appointment (right 16). Without a dataset the
// window works on its own query.
void NeuenTermin(TerminUmgebung umgebung, kh::db::DataSet* notizen = nullptr, qint64 adresse = 0,
                 const QString& referenz = QString());
// The same in the program, on the central data module.
void NeuenTermin(kh::db::DataSet* notizen = nullptr, qint64 adresse = 0, const QString& referenz = QString());

} // namespace kh
