/*
 * Lets the user keep a list of program paths and start the selected one. The list widget is the
 * only copy in memory: the constructor fills it from the INI file, the add and remove buttons
 * change just the widget, and programme() reads it back when the window closes, which is when the
 * INI file is written. Data directory and tenant name are held only to build the arguments of a
 * start.
 */
#include "core/ui/TFrm_ExtProg.h"

#include "core/app/ExterneProgramme.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

TFrm_ExtProg::TFrm_ExtProg(const QString& iniDatei, const QString& programmVerzeichnis,
                           const QString& datenVerzeichnis, const QString& mandantName, QWidget* parent)
    : TFrm_Standard(parent)
    , m_ini(iniDatei)
    , m_datenVerzeichnis(datenVerzeichnis)
    , m_mandant(mandantName)
{
    setObjectName(QStringLiteral("Frm_ExtProg"));
    setWindowTitle(QStringLiteral("externe Programm starten"));
    DesignHeight = 300;
    DesignWidth = 520;
    resize(DesignWidth, DesignHeight);

    BB_Plus = new QPushButton(QStringLiteral("Hinzufügen"), Client);
    BB_Plus->setObjectName(QStringLiteral("BB_Plus"));
    BB_Minus = new QPushButton(QStringLiteral("Entfernen"), Client);
    BB_Minus->setObjectName(QStringLiteral("BB_Minus"));
    BB_Start = new QPushButton(QStringLiteral("Starten"), Client);
    BB_Start->setObjectName(QStringLiteral("BB_Start"));
    Lb_Programme = new QListWidget(Client);
    Lb_Programme->setObjectName(QStringLiteral("Lb_Programme"));
    auto* layout = new QVBoxLayout(Client);
    auto* leiste = new QHBoxLayout;
    for (QPushButton* b : {BB_Plus, BB_Minus, BB_Start})
        leiste->addWidget(b);
    leiste->addStretch(1);
    layout->addLayout(leiste);
    layout->addWidget(Lb_Programme, 1);

    // Programs here carry no ".exe": the dialog offers every file.
    programmWaehlen = [this, programmVerzeichnis] {
        // The start directory is captured by value, since no member keeps it after the
        // constructor.
        return QFileDialog::getOpenFileName(this, QString(), programmVerzeichnis, QStringLiteral("Programme (*)"));
    };
    runIgnoringErrors([this] { Lb_Programme->addItems(leseExterneProgramme(m_ini)); });

    connect(BB_Plus, &QPushButton::clicked, this, [this] { BB_PlusClick(); });
    connect(BB_Minus, &QPushButton::clicked, this, [this] { BB_MinusClick(); });
    connect(BB_Start, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { BB_StartClick(); }); });
}

// Rebuilds the list from the widget's rows, in display order and with duplicates kept; an empty
// widget gives an empty list.
QStringList TFrm_ExtProg::programme() const
{
    QStringList liste;
    for (int i = 0; i < Lb_Programme->count(); ++i)
        liste << Lb_Programme->item(i)->text();
    return liste;
}

void TFrm_ExtProg::BB_PlusClick()
{
    const QString datei = programmWaehlen ? programmWaehlen() : QString();
    // An unset programmWaehlen and a cancelled dialog both arrive here as an empty string and add
    // nothing.
    if (!datei.isEmpty())
        Lb_Programme->addItem(datei);
}

void TFrm_ExtProg::BB_MinusClick()
{
    // Deleting a QListWidgetItem also takes it out of its list; without a current row nothing
    // happens.
    if (QListWidgetItem* item = Lb_Programme->currentItem())
        delete item;
}

void TFrm_ExtProg::BB_StartClick()
{
    const QListWidgetItem* item = Lb_Programme->currentItem();
    if (!item)
        return;
    // The entry's path is used as it stands; a failed start is shown by
    // ExecuteFile itself.
    ExecuteFile(item->text(), GetParameter(m_datenVerzeichnis, m_mandant), QString());
}

void TFrm_ExtProg::FormClose()
{
    TFrm_Standard::FormClose();
    // Runs on each close, whether or not the list was changed.
    runIgnoringErrors([this] { schreibeExterneProgramme(m_ini, programme()); });
}

} // namespace kh
