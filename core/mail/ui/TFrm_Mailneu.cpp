#include "core/mail/ui/TFrm_Mailneu.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/mail/MailAddress.h"
#include "core/mail/MailComposerRules.h"
#include "core/mail/TDMSMTP.h"
#include "core/mail/VCardContacts.h"
#include "core/mail/ui/Tfrm_MailSMTP.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace kh {

MailneuUmgebung& mailneuUmgebung()
{
    static MailneuUmgebung umgebung;
    return umgebung;
}

namespace {

QPushButton* knopf(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QListWidget* liste(QWidget* parent, const char* name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void fuelleCheckliste(QListWidget* list, const QStringList& entries)
{
    list->clear();
    for (const QString& e : entries) {
        auto* item = new QListWidgetItem(e, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

} // namespace

TFrm_Mailneu::TFrm_Mailneu(MailneuUmgebung& umgebung, QWidget* parent)
    : TFrm_Standard(parent), m_umgebung(umgebung)
{
    setObjectName(QStringLiteral("Frm_Mailneu"));
    setWindowTitle(QStringLiteral("Mailversand"));
    if (uiServices().loadHelpContext)
        uiServices().loadHelpContext(this);

    auto* grid = new QGridLayout(Client);
    auto* top = new QHBoxLayout;
    Sb_SendOutlook = knopf(Client, "Sb_SendOutlook", QStringLiteral("Mail -> OUTLOOK"));
    SB_SendSMTP = knopf(Client, "SB_SendSMTP", QStringLiteral("Mail -> SMTP"));
    top->addWidget(Sb_SendOutlook);
    top->addWidget(SB_SendSMTP);
    top->addStretch();
    grid->addLayout(top, 0, 0, 1, 2);

    auto* links = new QVBoxLayout;
    links->addWidget(new QLabel(QStringLiteral("Empfänger"), Client));
    auto* empfRow = new QHBoxLayout;
    LB_Empf = liste(Client, "LB_Empf");
    empfRow->addWidget(LB_Empf, 1);
    auto* empfKnoepfe = new QVBoxLayout;
    BB_Hinzufuegen = knopf(Client, "BB_Hinzufuegen", QStringLiteral("Hinzufügen"));
    BB_Entfernen = knopf(Client, "BB_Entfernen", QStringLiteral("Entfernen"));
    BB_ListeLoeschen = knopf(Client, "BB_ListeLoeschen", QStringLiteral("Liste löschen"));
    empfKnoepfe->addWidget(BB_Hinzufuegen);
    empfKnoepfe->addWidget(BB_Entfernen);
    empfKnoepfe->addWidget(BB_ListeLoeschen);
    empfKnoepfe->addStretch();
    empfRow->addLayout(empfKnoepfe);
    links->addLayout(empfRow);
    links->addWidget(new QLabel(QStringLiteral("Betreff :"), Client));
    Ed_Subject = new QLineEdit(Client);
    Ed_Subject->setObjectName(QStringLiteral("Ed_Subject"));
    links->addWidget(Ed_Subject);
    links->addWidget(new QLabel(QStringLiteral("Text :"), Client));
    MM_Text = new QPlainTextEdit(Client);
    MM_Text->setObjectName(QStringLiteral("MM_Text"));
    MM_Text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    links->addWidget(MM_Text, 1);
    links->addWidget(new QLabel(QStringLiteral("Anhänge :"), Client));
    auto* anhangRow = new QHBoxLayout;
    Lb_Anhang = liste(Client, "Lb_Anhang");
    BB_Entf = knopf(Client, "BB_Entf", QStringLiteral("Entf"));
    anhangRow->addWidget(Lb_Anhang, 1);
    anhangRow->addWidget(BB_Entf, 0, Qt::AlignTop);
    links->addLayout(anhangRow);
    grid->addLayout(links, 1, 0);

    PC_Seiten = new QTabWidget(Client);
    PC_Seiten->setObjectName(QStringLiteral("PC_Seiten"));
    const auto seite = [this](const QString& title) {
        auto* page = new QWidget(PC_Seiten);
        PC_Seiten->addTab(page, title);
        return new QVBoxLayout(page);
    };
    QVBoxLayout* kunden = seite(QStringLiteral("Kunden"));
    LB_Kunden = liste(Client, "LB_Kunden");
    BB_KundenHinzu = knopf(Client, "BB_KundenHinzu", QStringLiteral("hinzufügen"));
    kunden->addWidget(LB_Kunden);
    kunden->addWidget(BB_KundenHinzu);
    QVBoxLayout* liefer = seite(QStringLiteral("Lieferanten"));
    Lb_Liefer = liste(Client, "Lb_Liefer");
    BB_LieferHinzu = knopf(Client, "BB_LieferHinzu", QStringLiteral("hinzufügen"));
    liefer->addWidget(Lb_Liefer);
    liefer->addWidget(BB_LieferHinzu);
    QVBoxLayout* outlook = seite(QStringLiteral("Outlook"));
    Lb_Outlook = liste(Client, "Lb_Outlook");
    Lb_Outlook->setSortingEnabled(true);
    BB_OutlookLaden = knopf(Client, "BB_OutlookLaden", QStringLiteral("Outlook-Adressen laden"));
    BB_OutlookHinzu = knopf(Client, "BB_OutlookHinzu", QStringLiteral("hinzufügen"));
    outlook->addWidget(Lb_Outlook);
    outlook->addWidget(BB_OutlookLaden);
    outlook->addWidget(BB_OutlookHinzu);
    QVBoxLayout* dateien = seite(QStringLiteral("Anhänge"));
    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_dirs->setRootPath(QDir::rootPath());
    DirTree = new QTreeView(Client);
    DirTree->setObjectName(QStringLiteral("DirTree"));
    DirTree->setModel(m_dirs);
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        DirTree->hideColumn(c);
    DirTree->setHeaderHidden(true);
    FLB = liste(Client, "FLB");
    FLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FLB->setContextMenuPolicy(Qt::CustomContextMenu);
    BB_DateiAnhaengen = knopf(Client, "BB_DateiAnhaengen", QStringLiteral("Datei anhängen"));
    BB_DateiOeffnen = knopf(Client, "BB_DateiOeffnen", QStringLiteral("Datei öffnen"));
    dateien->addWidget(DirTree, 1);
    dateien->addWidget(FLB, 1);
    auto* dateiKnoepfe = new QHBoxLayout;
    dateiKnoepfe->addWidget(BB_DateiAnhaengen);
    dateiKnoepfe->addWidget(BB_DateiOeffnen);
    dateien->addLayout(dateiKnoepfe);
    PM_Anhang = new QMenu(this);
    PM_Anhang->addAction(QStringLiteral("Anhang einfügen"), this, [this] { DateiAnhaengenClick(); });
    PM_Anhang->addAction(QStringLiteral("Anhang öffnen"), this, [this] { AnhangOeffnenClick(); });
    grid->addWidget(PC_Seiten, 1, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    connect(BB_Hinzufuegen, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { HinzufuegenClick(); }); });
    connect(BB_Entfernen, &QPushButton::clicked, this, [this] { EntfernenClick(); });
    LB_Empf->installEventFilter(this);
    connect(BB_ListeLoeschen, &QPushButton::clicked, this, [this] { ListeLoeschenClick(); });
    connect(BB_KundenHinzu, &QPushButton::clicked, this, [this] { KundenHinzuClick(); });
    connect(BB_LieferHinzu, &QPushButton::clicked, this, [this] { LieferHinzuClick(); });
    connect(LB_Kunden, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { KundeDoppelklick(LB_Kunden->row(i)); });
    connect(Lb_Liefer, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { LieferDoppelklick(Lb_Liefer->row(i)); });
    connect(BB_OutlookLaden, &QPushButton::clicked, this, [this] { OutlookLadenClick(); });
    connect(BB_OutlookHinzu, &QPushButton::clicked, this, [this] { OutlookHinzuClick(); });
    connect(Lb_Outlook, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { OutlookDoppelklick(Lb_Outlook->row(i)); });
    connect(DirTree, &QTreeView::clicked, this, [this](const QModelIndex& index) { zeigeVerzeichnis(m_dirs->filePath(index)); });
    connect(FLB, &QListWidget::itemDoubleClicked, this, [this] { DateiAnhaengenClick(); });
    connect(FLB, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PM_Anhang->popup(FLB->mapToGlobal(p)); });
    connect(BB_DateiAnhaengen, &QPushButton::clicked, this, [this] { DateiAnhaengenClick(); });
    connect(BB_DateiOeffnen, &QPushButton::clicked, this, [this] { DateiOeffnenClick(); });
    connect(BB_Entf, &QPushButton::clicked, this, [this] { EntfClick(); });
    connect(Sb_SendOutlook, &QPushButton::clicked, this, [this] { Sb_SendOutlookClick(); });
    connect(SB_SendSMTP, &QPushButton::clicked, this, [this] { SB_SendSMTPClick(); });
}

bool TFrm_Mailneu::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key in the recipient list acts as "Entfernen".
    if (watched == LB_Empf && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        EntfernenClick();
        return true;
    }
    return TFrm_Standard::eventFilter(watched, event);
}

void TFrm_Mailneu::vorbelegen(const QString& subject, const QString& directory, const QString& recipient,
                              const QString& attachment, const QString& body, const QString& mask)
{
    if (!mask.isEmpty())
        Maske = mask;
    zeigeVerzeichnis(directory);
    if (!recipient.isEmpty())
        adresseHinzufuegen(recipient);
    if (!attachment.isEmpty() && anhangHinzufuegen(Anhaenge, attachment))
        zeigeAnhaenge(int(Anhaenge.size()) - 1);
    if (!body.isEmpty())
        MM_Text->setPlainText(body);
    Ed_Subject->setText(subject);
}

void TFrm_Mailneu::zeigeVerzeichnis(const QString& directory)
{
    Verzeichnis = directory;
    ListBoxFuellen(FLB, Maske, directory);
    if (!directory.isEmpty()) {
        const QModelIndex index = m_dirs->index(directory);
        if (index.isValid()) {
            DirTree->setCurrentIndex(index);
            DirTree->scrollTo(index);
        }
    }
}

void TFrm_Mailneu::FormActivate()
{
    // An activation that arrives after closing would open the row again.
    if (m_geschlossen)
        return;
    TFrm_Standard::FormActivate();
    InitFormular(this);
    runTagged(QStringLiteral("MAIL(2)"), [this] {
        if (m_umgebung.mailzeileOeffnen)
            m_umgebung.mailzeileOeffnen();
        fuelleAdressen();
    });
}

void TFrm_Mailneu::fuelleAdressen()
{
    kh::db::Connection* conn = m_umgebung.verbindung ? m_umgebung.verbindung() : nullptr;
    if (!conn)
        return;
    const MailAdressListe kunden = kundenMailAdressen(*conn);
    const MailAdressListe lieferanten = lieferantenMailAdressen(*conn);
    fuelleCheckliste(LB_Kunden, kunden.eintraege);
    KundenAdressen = kunden.adressen;
    fuelleCheckliste(Lb_Liefer, lieferanten.eintraege);
    LieferAdressen = lieferanten.adressen;
}

void TFrm_Mailneu::FormClose()
{
    m_geschlossen = true;
    TFrm_Standard::FormClose();
    runTagged(QStringLiteral("MAIL(4)"), [this] {
        if (m_umgebung.mailzeileSchliessen)
            m_umgebung.mailzeileSchliessen();
    });
}

void TFrm_Mailneu::adresseHinzufuegen(const QString& address)
{
    if (empfaengerHinzufuegen(Empfaenger, address) == EmpfaengerErgebnis::Ungueltig) {
        showError(emailNichtKorrektText());
        return;
    }
    zeigeEmpfaenger(LB_Empf->currentRow());
}

void TFrm_Mailneu::zeigeEmpfaenger(int select)
{
    LB_Empf->clear();
    LB_Empf->addItems(Empfaenger);
    if (select >= 0 && select < LB_Empf->count())
        LB_Empf->setCurrentRow(select);
}

void TFrm_Mailneu::zeigeAnhaenge(int select)
{
    Lb_Anhang->clear();
    Lb_Anhang->addItems(Anhaenge);
    if (select >= 0 && select < Lb_Anhang->count())
        Lb_Anhang->setCurrentRow(select);
}

QStringList TFrm_Mailneu::markierte(const QListWidget* list) const
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

void TFrm_Mailneu::HinzufuegenClick()
{
    const QString answer = m_umgebung.eingabe
                               ? m_umgebung.eingabe(QStringLiteral("E-Mailadresse"), QStringLiteral("E-Mail"), QString())
                               : QInputDialog::getText(this, QStringLiteral("E-Mailadresse"), QStringLiteral("E-Mail"));
    if (!answer.isEmpty())
        adresseHinzufuegen(answer);
}

void TFrm_Mailneu::EntfernenClick()
{
    const int row = LB_Empf->currentRow();
    if (row < 0)
        return;
    zeigeEmpfaenger(eintragEntfernen(Empfaenger, row));
}

void TFrm_Mailneu::ListeLoeschenClick()
{
    Empfaenger.clear();
    zeigeEmpfaenger();
}

namespace {

QList<bool> haken(const QListWidget* list)
{
    QList<bool> out;
    for (int i = 0; i < list->count(); ++i)
        out << (list->item(i)->checkState() == Qt::Checked);
    return out;
}

} // namespace

void TFrm_Mailneu::KundenHinzuClick()
{
    if (!markierteHinzufuegen(Empfaenger, KundenAdressen, haken(LB_Kunden)))
        showError(emailNichtKorrektText());
    zeigeEmpfaenger(LB_Empf->currentRow());
}

void TFrm_Mailneu::LieferHinzuClick()
{
    if (!markierteHinzufuegen(Empfaenger, LieferAdressen, haken(Lb_Liefer)))
        showError(emailNichtKorrektText());
    zeigeEmpfaenger(LB_Empf->currentRow());
}

void TFrm_Mailneu::KundeDoppelklick(int row)
{
    if (row >= 0 && row < KundenAdressen.size())
        adresseHinzufuegen(KundenAdressen.at(row));
}

void TFrm_Mailneu::LieferDoppelklick(int row)
{
    if (row >= 0 && row < LieferAdressen.size())
        adresseHinzufuegen(LieferAdressen.at(row));
}

void TFrm_Mailneu::OutlookLadenClick()
{
    const QString path = m_umgebung.kontaktDatei ? m_umgebung.kontaktDatei() : QString();
    const std::optional<MailKontakte> kontakte = readVCardFile(path);
    if (!kontakte) {
        showInformation(keineVerbindungOutlookText());
        return;
    }
    NAME = kontakte->NAME;
    EMAIL = kontakte->EMAIL;
    fuelleCheckliste(Lb_Outlook, NAME);
}

void TFrm_Mailneu::OutlookHinzuClick()
{
    bool alleGut = true;
    for (const QString& name : markierte(Lb_Outlook))
        if (empfaengerHinzufuegen(Empfaenger, kontaktAdresse(NAME, EMAIL, name)) == EmpfaengerErgebnis::Ungueltig)
            alleGut = false;
    if (!alleGut)
        showError(emailNichtKorrektText());
    zeigeEmpfaenger(LB_Empf->currentRow());
}

void TFrm_Mailneu::OutlookDoppelklick(int row)
{
    if (QListWidgetItem* item = Lb_Outlook->item(row))
        adresseHinzufuegen(kontaktAdresse(NAME, EMAIL, item->text()));
}

QString TFrm_Mailneu::dateiUnterCursor() const
{
    const QListWidgetItem* item = FLB->currentItem();
    if (!item)
        return QString();
    return QDir(Verzeichnis).filePath(item->text());
}

void TFrm_Mailneu::DateiAnhaengenClick()
{
    const QString path = dateiUnterCursor();
    if (anhangHinzufuegen(Anhaenge, path))
        zeigeAnhaenge(int(Anhaenge.size()) - 1);
}

void TFrm_Mailneu::DateiOeffnenClick()
{
    runTagged(QStringLiteral("MAIL-(20) "), [this] {
        const QString path = dateiUnterCursor();
        if (path.isEmpty())
            return;
        if (m_umgebung.dateiOeffnen)
            m_umgebung.dateiOeffnen(path);
        else
            OpenDokument(path);
    });
}

void TFrm_Mailneu::AnhangOeffnenClick()
{
    DateiOeffnenClick();
}

void TFrm_Mailneu::EntfClick()
{
    const int row = Lb_Anhang->currentRow();
    if (row >= 0)
        zeigeAnhaenge(eintragEntfernen(Anhaenge, row));
}

void TFrm_Mailneu::Sb_SendOutlookClick()
{
    runTagged(QStringLiteral("MAIL(6)"), [this] {
        const ComposedMail mail{Ed_Subject->text(), MM_Text->toPlainText(), Empfaenger, Anhaenge};
        bool erreicht = false;
        {
            AbbruchLauf lauf(QStringLiteral("Mail senden"), QStringLiteral("Hinweise"));
            const int n = std::max(1, int(Empfaenger.size()));
            erreicht = sendeAnDesktop(mail, [&lauf, n](const QString& info, int position) {
                lauf.Text(info);
                lauf.Schritt(100 * position / n);
            });
        }
        if (!erreicht)
            showInformation(keineVerbindungOutlookText());
    });
}

void TFrm_Mailneu::SB_SendSMTPClick()
{
    runTagged(QStringLiteral("MAIL(10)"), [this] {
        if (!m_umgebung.smtp || !m_umgebung.rec)
            throw TaggedError(QStringLiteral("Kein SMTP-Dienst vorhanden"));
        const int result = m_umgebung.smtpEinstellungen ? m_umgebung.smtpEinstellungen(*m_umgebung.rec)
                                                        : MailAnSMTP(*m_umgebung.smtp, *m_umgebung.rec);
        if (result != 1) {
            showInformation(QStringLiteral("Abbruch Senden über SMTP"));
            return;
        }
        const ComposedMail mail{Ed_Subject->text(), MM_Text->toPlainText(), Empfaenger, Anhaenge};
        sendeUeberSmtp(*m_umgebung.smtp, *m_umgebung.rec, mail, [](const QString& status) { showInformation(status); });
    });
}

void MailVersenden(const QString& Subject, const QString& Directory, const QString& Recipient, const QString& Attachment,
                   const QString& Body, const QString& Mask)
{
    TFrm_Mailneu window(mailneuUmgebung(), applicationMainWindow());
    window.vorbelegen(Subject, Directory, Recipient, Attachment, Body, Mask);
    window.exec();
}

} // namespace kh
