#include "core/mail/ui/Tfrm_MailSMTP.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/mail/TDMSMTP.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kh {

Tfrm_MailSMTP::Tfrm_MailSMTP(TDMSMTP& smtp, QWidget* parent)
    : QDialog(parent), m_smtp(smtp)
{
    setObjectName(QStringLiteral("frm_MailSMTP"));
    setWindowTitle(QStringLiteral("Mail SMTP"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Mail direkt senden an:"), this));
    auto* form = new QFormLayout;
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    Edit4->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Hostname"), Edit1);
    form->addRow(QStringLiteral("PORT"), Edit2);
    form->addRow(QStringLiteral("Username"), Edit3);
    form->addRow(QStringLiteral("Passwort"), Edit4);
    v->addLayout(form);
    cb_aut = new QCheckBox(QStringLiteral("Authentifizierung"), this);
    cb_aut->setObjectName(QStringLiteral("cb_aut"));
    v->addWidget(cb_aut);
    BB_Check = new QPushButton(QStringLiteral("SMTP check"), this);
    BB_Check->setObjectName(QStringLiteral("BB_Check"));
    BB_Check->setAutoDefault(false);
    v->addWidget(BB_Check);
    auto* buttons = new QHBoxLayout;
    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BB_Cancel->setObjectName(QStringLiteral("BB_Cancel"));
    BB_OK->setAutoDefault(false);
    BB_Cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_Cancel);
    v->addLayout(buttons);
    connect(BB_Check, &QPushButton::clicked, this, [this] { BB_CheckClick(); });
    connect(BB_OK, &QPushButton::clicked, this, [this] { BB_OKClick(); });
    connect(BB_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(298, 255);
}

void Tfrm_MailSMTP::fill(const SmtpRec& rec)
{
    Vorlage = rec;
    Edit1->setText(rec.Server);
    Edit2->setText(QString::number(rec.Port));
    Edit3->setText(rec.Benutzer);
    Edit4->setText(rec.Passwort);
    cb_aut->setChecked(rec.Authentifizierung);
}

std::optional<SmtpRec> Tfrm_MailSMTP::fields(const SmtpRec& rec) const
{
    bool ok = false;
    const int port = Edit2->text().trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        showError(QStringLiteral("ungültige Eingabe"));
        return std::nullopt;
    }
    SmtpRec r = rec;
    r.Server = Edit1->text().trimmed().left(100);
    r.Port = port;
    r.Benutzer = Edit3->text();
    r.Passwort = Edit4->text();
    r.Authentifizierung = cb_aut->isChecked();
    return r;
}

void Tfrm_MailSMTP::BB_CheckClick()
{
    const std::optional<SmtpRec> probe = fields(Vorlage);
    if (!probe)
        return;
    try {
        m_smtp.checkSMTP(*probe);
    } catch (const std::exception&) {
        // The status text carries the reason.
    }
    showInformation(m_smtp.Status);
}

void Tfrm_MailSMTP::BB_OKClick()
{
    if (fields(Vorlage))
        accept();
}

int MailAnSMTP(TDMSMTP& smtp, SmtpRec& rec)
{
    Tfrm_MailSMTP dialog(smtp, applicationMainWindow());
    dialog.fill(rec);
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    if (const std::optional<SmtpRec> r = dialog.fields(rec))
        rec = *r;
    return 1;
}

int MailAnSMTP(SmtpRec& rec)
{
    if (!DMSMTP)
        throw TaggedError(QStringLiteral("Kein SMTP-Dienst vorhanden"));
    return MailAnSMTP(*DMSMTP, rec);
}

} // namespace kh
