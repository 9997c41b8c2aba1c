// The page "Nummernkreise" of the parameter window: the number ranges of
// NUMMERNNEU, read and stored together, and the notice when the sales
// document entry is open.
#include "masterdata/ui/TFrm_Para.h"

#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TypedFields.h"

#include "core/app/Prompts.h"
#include "core/base/GlobalUserFiles.h"
#include "core/db/Connection.h"
#include "core/ui/UiServices.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

// Builds one line of three edits for each entry of nummernZeilen() and appends them to ED_Nummern
// in that same order. The list index is the only link between a line and its entry, so
// NummernLesen and NummernSchreiben depend on nummernZeilen() giving a stable order, and a second
// call would append a second set of edits.
QWidget* TFrm_Para::nummernSeite()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("WICHTIGER HINWEIS !\r\nDie Nummerkreise dürfen während der Belegbearbeitung "
                                           "nicht geändert werden !\r\n"),
                            page));
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Von"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Bis"), page), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Letzte Nummer"), page), 0, 4);
    int row = 1;
    // The start value differs from an empty group too, so even a first entry without a group
    // counts as a change. A heading is placed only where the group changes: entries of groups A,
    // A, B get headings in grid rows 1 and 3.
    QString gruppe = QStringLiteral("-");
    for (const NummernZeile& z : nummernZeilen()) {
        if (z.gruppe != gruppe) {
            gruppe = z.gruppe;
            grid->addWidget(new QLabel(gruppe, page), row, 0);
        }
        grid->addWidget(new QLabel(z.zeile, page), row, 1);
        std::array<QLineEdit*, 3> edits{};
        for (int c = 0; c < 3; ++c) {
            edits[size_t(c)] = new QLineEdit(page);
            // The two strings are filled in one step and the column number after them, so typ X,
            // art 1 and the last edit (c = 2) give ED_NR_X_1_2.
            edits[size_t(c)]->setObjectName(QStringLiteral("ED_NR_%1_%2_%3").arg(z.typ, z.art).arg(c));
            grid->addWidget(edits[size_t(c)], row, 2 + c);
        }
        ED_Nummern.append(edits);
        ++row;
    }
    for (const QString& line :
         {QStringLiteral("Beachten Sie ,daß bei Einsatz der GDI-FIBU nur  max. 7-stellige Belegnummern definiert werden "),
          QStringLiteral("können. Sollten Sie auch das DATEV-Modul der GDI-FIBU nutzten, dürfen nur 6-stellige Nummern "),
          QStringLiteral("verwendet werden."), QStringLiteral(" ")})
        v->addWidget(new QLabel(line, page));
    auto* buttons = new QHBoxLayout;
    SB_NummernLesen = new QPushButton(QStringLiteral("Ansicht aktualisieren"), page);
    SB_NummernSpeichern = new QPushButton(QStringLiteral("Nummernkreise speichern"), page);
    buttons->addWidget(SB_NummernLesen);
    buttons->addWidget(SB_NummernSpeichern);
    v->addLayout(buttons);
    connect(SB_NummernLesen, &QPushButton::clicked, this,
            [this] { runTagged(QString(), [this] { NummernLesen(); }); });
    connect(SB_NummernSpeichern, &QPushButton::clicked, this,
            [this] { runTagged(QString(), [this] { NummernSpeichernClick(); }); });
    v->addStretch();
    return page;
}

// Overwrites whatever is typed in the edits with the values read from the table. Running to the
// shorter of the two lists keeps both indexes valid, also while the page has no edits yet.
void TFrm_Para::NummernLesen()
{
    QList<NummernZeile> zeilen = nummernZeilen();
    // The kh:: is needed: inside the class the plain name finds the member function, which hides
    // the free function that reads the table.
    kh::NummernLesen(m_stamm.Qy_Nummer, zeilen);
    for (int i = 0; i < zeilen.size() && i < ED_Nummern.size(); ++i) {
        ED_Nummern[i][0]->setText(QString::number(zeilen[i].von));
        ED_Nummern[i][1]->setText(QString::number(zeilen[i].bis));
        ED_Nummern[i][2]->setText(QString::number(zeilen[i].lfd));
    }
}

// Checks first and stores last: typed numbers, then the ranges, then the numbers already used, and
// only then the transaction. Each refusal leaves through kh::db::Abort before anything is written,
// so a caller has to catch it, as NummernSpeichernClick does.
void TFrm_Para::NummernSchreiben()
{
    QList<QLineEdit*> felder;
    for (const auto& zeile : ED_Nummern)
        felder << zeile[0] << zeile[1] << zeile[2];
    // Has to come before the conversions below, which take the text of the edits as numbers.
    if (!zahlenPruefen(felder, {}))
        throw kh::db::Abort();
    QList<NummernZeile> zeilen = nummernZeilen();
    for (int i = 0; i < zeilen.size() && i < ED_Nummern.size(); ++i) {
        zeilen[i].von = feldGanzeZahl(ED_Nummern[i][0]);
        zeilen[i].bis = feldGanzeZahl(ED_Nummern[i][1]);
        zeilen[i].lfd = feldGanzeZahl(ED_Nummern[i][2]);
    }
    // Joins the affected lines for the messages: group G with line L reads "G L", a line without a
    // group just "L".
    const auto names = [](const QList<NummernZeile>& list) {
        QStringList n;
        for (const NummernZeile& z : list)
            n << (z.gruppe.isEmpty() ? z.zeile : z.gruppe + u' ' + z.zeile);
        return n.join(QStringLiteral(", "));
    };
    const QList<NummernZeile> bad = ungueltigeBereiche(zeilen);
    if (!bad.isEmpty()) {
        showError(QStringLiteral("Nummernkreis ungültig (Von <= letzte Nummer <= Bis): ") + names(bad));
        throw kh::db::Abort();
    }
    kh::db::Connection& conn = m_stamm.umgebung().connection();
    const QList<NummernZeile> below = unterVerwendeterNummer(conn, zeilen);
    // Unlike an invalid range, this can be overridden by the user. The question appears only when
    // the list has entries, and any answer but yes ends the save before the transaction starts.
    if (!below.isEmpty()
        && !askYesNo(QStringLiteral("Die letzte Nummer liegt unter einer bereits vergebenen Nummer: ") + names(below)
                     + QStringLiteral("\r\nTrotzdem speichern ?")))
        throw kh::db::Abort();
    // All ranges or none: a failure leaves the table as it was.
    kh::db::Transaction tx(conn);
    kh::NummernSchreiben(m_stamm.Qy_Nummer, zeilen);
    tx.commit();
}

// An Abort ends the click quietly, because the save was refused or declined on purpose. Other
// exceptions pass on to the runTagged call around the button's handler.
void TFrm_Para::NummernSpeichernClick()
{
    if (prompts().show(PromptKind::Warning, QString(),
                       QStringLiteral("Sind sie sicher, dass keiner in der Belegbearbeitung ist ?"), PromptYes | PromptNo)
        != PromptYes)
        return;
    try {
        NummernSchreiben();
    } catch (const kh::db::Abort&) {
        return;
    }
    // Reached only after the commit, so a refused or failed save leaves no entry in the log.
    protokoll(QStringLiteral("Nummernkreis geändert"));
}

// Gives a notice only and does not lock the page. Without a user directory the lookup is skipped,
// and an error during the lookup is dropped so that it cannot get in the way of showing the page.
void TFrm_Para::seiteBetreten(const QString& caption)
{
    if (caption != u"Nummernkreise" || BenutzerVerzeichnis.isEmpty())
        return;
    runIgnoringErrors([this] {
        if (!IsUserInDummy(BenutzerVerzeichnis, QStringLiteral("WA")).isEmpty())
            showInformation(QStringLiteral("Belegbearbeitung noch in Benutzung !"));
    });
}

} // namespace kh
