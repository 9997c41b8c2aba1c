/*
 * Shows four rates of the document header for editing and ends with one of two result codes. The
 * edits go through a binder straight into the caller's header dataset, not into local copies. The
 * warning speaks of document lines, but the code here touches none; the result code tells the
 * caller how the dialog ended.
 */
#include "documents/ui/TFrm_Rabatte.h"

#include "documents/ui/EntryDialogFields.h"
#include "documents/ui/EntryDialogs.h"

#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

TFrm_Rabatte::TFrm_Rabatte(kh::db::DataSet& kopf, QWidget* parent)
    : TFrm_Standard(parent)
{
    setObjectName(QStringLiteral("Frm_Rabatte"));
    setWindowTitle(QStringLiteral("Rabatt/Ents/Verg"));
    DesignHeight = 230;
    DesignWidth = 380;
    // Parented to the form, so it lives as long as the edits bound to it below.
    m_binder = new DataBinder(kopf, this);

    auto* v = new QVBoxLayout(Client);
    auto* hinweis = new QLabel(QStringLiteral("Beachten Sie, dass die Änderungen in jede Belegposition geschrieben "
                                              "werden. Artikelspezifische Werte werden überschrieben !"),
                               Client);
    hinweis->setWordWrap(true);
    hinweis->setStyleSheet(QStringLiteral("color: #800000;"));
    v->addWidget(hinweis);
    auto* form = new QFormLayout;
    v->addLayout(form);
    ED_Rabatt = boundEdit(*m_binder, form, QStringLiteral("Rabatt"), QStringLiteral("BE_RABATT"), false);
    ED_Entsorgung = boundEdit(*m_binder, form, QStringLiteral("Entsorgung"), QStringLiteral("BE_ENTSORGUNG"), false);
    ED_Verguetung = boundEdit(*m_binder, form, QStringLiteral("Rückvergütung"), QStringLiteral("BE_VERGUETUNG"), false);
    ED_Provision = boundEdit(*m_binder, form, QStringLiteral("Provision"), QStringLiteral("BE_PROVISION"), false);
    connect(m_binder, &DataBinder::writeFailed, this, [](const QString& m) { reportError(m); });

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    BB_OK = new QPushButton(QStringLiteral("&OK"), Client);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_Abbruch = new QPushButton(QStringLiteral("&Abbruch"), Client);
    BB_Abbruch->setObjectName(QStringLiteral("BB_Abbruch"));
    for (QPushButton* b : {BB_OK, BB_Abbruch}) {
        // In a dialog, Enter in an edit would otherwise click an auto-default button and close the
        // window in the middle of typing.
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }
    v->addLayout(knoepfe);
    // The code given to done() is what exec() returns, and so what SetRabatte hands back.
    connect(BB_OK, &QPushButton::clicked, this, [this] { done(EntryDialogOk); });
    connect(BB_Abbruch, &QPushButton::clicked, this, [this] { done(EntryDialogCancel); });
}

// Esc arrives here. The override makes it return the same code as the Abbruch button instead of
// Qt's own rejected value, so callers have one cancel case to check.
void TFrm_Rabatte::reject()
{
    done(EntryDialogCancel);
}

int SetRabatte(kh::db::DataSet& kopf)
{
    TFrm_Rabatte fenster(kopf, applicationMainWindow());
    return fenster.exec();
}

} // namespace kh
