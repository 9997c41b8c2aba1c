#pragma once
// The mail composer "Mailversand": recipients typed or picked from the
// customers, the suppliers and the contacts file, subject, text and files;
// sent through the desktop mail program ("Mail -> OUTLOOK") or the SMTP
// server ("Mail -> SMTP"), one mail per recipient. The list rules and the
// send loops are those of core/mail/MailComposerRules.h; the window only
// binds them to its controls. MailVersenden opens it.

#include "core/app/SmtpRec.h"
#include "core/ui/TFrm_Standard.h"

#include <QString>
#include <QStringList>

#include <functional>

class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace kh::db { class Connection; }

namespace kh {

class TDMSMTP;

// What the composer needs from the program.
struct MailneuUmgebung
{
    TDMSMTP* smtp = nullptr;
    SmtpRec* rec = nullptr;                     // the central module's SMTP_REC
    std::function<kh::db::Connection*()> verbindung; // the customers' and suppliers' database
    // Opens the mail-server row when it is not open (which loads the
    // record), and closes it again.
    std::function<void()> mailzeileOeffnen;
    std::function<void()> mailzeileSchliessen;
    // The contacts file (KONTAKTE.VCF in the user's directory).
    std::function<QString()> kontaktDatei;
    // The SMTP settings dialog on the record; 1 for OK. Default: MailAnSMTP.
    std::function<int(SmtpRec&)> smtpEinstellungen;
    // An input box (title, prompt, preset); empty when cancelled. Default:
    // a plain input dialog.
    std::function<QString(const QString&, const QString&, const QString&)> eingabe;
    // Opens a file with the program registered for it. Default: OpenDokument.
    std::function<void(const QString&)> dateiOeffnen;
};

// The program's composer services.
MailneuUmgebung& mailneuUmgebung();

class TFrm_Mailneu : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Mailneu(MailneuUmgebung& umgebung, QWidget* parent = nullptr);

    QPushButton* Sb_SendOutlook = nullptr;
    QPushButton* SB_SendSMTP = nullptr;
    QListWidget* LB_Empf = nullptr;
    QPushButton* BB_Hinzufuegen = nullptr;
    QPushButton* BB_Entfernen = nullptr;
    QPushButton* BB_ListeLoeschen = nullptr;
    QLineEdit* Ed_Subject = nullptr;
    QPlainTextEdit* MM_Text = nullptr;
    QListWidget* Lb_Anhang = nullptr;
    QPushButton* BB_Entf = nullptr;
    QTabWidget* PC_Seiten = nullptr;
    QListWidget* LB_Kunden = nullptr;
    QPushButton* BB_KundenHinzu = nullptr;
    QListWidget* Lb_Liefer = nullptr;
    QPushButton* BB_LieferHinzu = nullptr;
    QListWidget* Lb_Outlook = nullptr;
    QPushButton* BB_OutlookLaden = nullptr;
    QPushButton* BB_OutlookHinzu = nullptr;
    QTreeView* DirTree = nullptr;   // stands in for drive box and directory list
    QListWidget* FLB = nullptr;
    QPushButton* BB_DateiAnhaengen = nullptr;
    QPushButton* BB_DateiOeffnen = nullptr;
    QMenu* PM_Anhang = nullptr;

    // The lists behind the visible ones.
    QStringList Empfaenger, Anhaenge;
    QStringList KundenAdressen, LieferAdressen;
    QStringList NAME, EMAIL;

    // The presets of MailVersenden.
    void vorbelegen(const QString& subject, const QString& directory, const QString& recipient,
                    const QString& attachment, const QString& body, const QString& mask);
    void zeigeVerzeichnis(const QString& directory);

    void FormActivate() override;
    void FormClose() override;

    void HinzufuegenClick();
    void EntfernenClick();
    void ListeLoeschenClick();
    void KundenHinzuClick();
    void LieferHinzuClick();
    void KundeDoppelklick(int row);
    void LieferDoppelklick(int row);
    void OutlookLadenClick();
    void OutlookHinzuClick();
    void OutlookDoppelklick(int row);
    void DateiAnhaengenClick();
    void DateiOeffnenClick();
    void AnhangOeffnenClick();
    void EntfClick();
    void Sb_SendOutlookClick();
    void SB_SendSMTPClick();

    QString Verzeichnis;
    QString Maske = QStringLiteral("*.Txt");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adresseHinzufuegen(const QString& address);
    void zeigeEmpfaenger(int select = -1);
    void zeigeAnhaenge(int select = -1);
    void fuelleAdressen();
    QStringList markierte(const QListWidget* list) const;
    QString dateiUnterCursor() const;

    MailneuUmgebung& m_umgebung;
    QFileSystemModel* m_dirs = nullptr;
    bool m_geschlossen = false;
};

// Opens the composer modally with the presets and frees it afterwards.
void MailVersenden(const QString& Subject, const QString& Directory, const QString& Recipient, const QString& Attachment,
                   const QString& Body, const QString& Mask);

} // namespace kh
