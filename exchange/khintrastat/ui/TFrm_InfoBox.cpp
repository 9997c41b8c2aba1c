/*
 * Builds a dialog of code lists from tables held in the program, so it needs neither a database
 * nor a file to show them. The constructor makes three tabs: a two-level tree of the transaction
 * codes, then two read-only text pages. ShowInfoBox is the entry for callers; it creates the
 * dialog, selects the wanted tab and blocks until the user closes it. The order in which the tabs
 * are added is therefore part of the interface, because callers choose a page by its number.
 */
#include "exchange/khintrastat/ui/TFrm_InfoBox.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kh::khintrastat {

namespace {

// Nature of transaction: the groups with their two-digit codes.
const char* const kGeschaeftsart[][2] = {
    {"1", "Geschäfte mit tatsächlicher oder beabsichtigter Eigentumsübertragung gegen Entgelt"},
    {"11", "Endgültiger Kauf/Verkauf"},
    {"12", "Ansichts- oder Probesendungen, Kommissionsgeschäfte"},
    {"2", "Rücksendungen und Ersatzlieferungen"},
    {"21", "Rücksendungen"},
    {"22", "Ersatzlieferungen für zurückgesandte Waren"},
    {"23", "Ersatzlieferungen für nicht zurückgesandte Waren"},
    {"3", "Geschäfte mit Eigentumsübertragung ohne Entgelt"},
    {"31", "Hilfslieferungen im Rahmen von Hilfsprogrammen"},
    {"32", "Sonstige Hilfslieferungen"},
    {"33", "Sonstige Geschäfte ohne Entgelt"},
    {"4", "Lieferungen zur Lohnveredelung"},
    {"41", "Waren, die in das Ursprungsland zurückgelangen sollen"},
    {"42", "Waren, die nicht in das Ursprungsland zurückgelangen sollen"},
    {"5", "Lieferungen nach Lohnveredelung"},
    {"51", "Waren, die in das Ursprungsland zurückgelangen"},
    {"52", "Waren, die nicht in das Ursprungsland zurückgelangen"},
    {"6", "Geschäfte ohne Eigentumsübertragung"},
    {"61", "Vermietung, Leihe, Operate-Leasing"},
    {"62", "Sonstige Verwendungen (Reparatur, Wartung)"},
    {"7", "Gemeinsame Verteidigungsvorhaben"},
    {"71", "Lieferungen im Rahmen gemeinsamer Verteidigungsvorhaben"},
    {"8", "Bau- und Anlagenlieferungen"},
    {"81", "Lieferung von Baumaterial und Ausrüstungen im Rahmen eines Generalvertrags"},
    {"9", "Sonstige Geschäfte"},
    {"91", "Sonstige Geschäfte"},
};

// Shown as it stands, one entry per line; nothing parses the code in front of the dash, so the
// text can be edited freely.
const char* const kLieferbedingungen =
    "EXW - ab Werk\n"
    "FCA - frei Frachtführer\n"
    "FAS - frei Längsseite Schiff\n"
    "FOB - frei an Bord\n"
    "CFR - Kosten und Fracht\n"
    "CIF - Kosten, Versicherung, Fracht\n"
    "CPT - frachtfrei\n"
    "CIP - frachtfrei versichert\n"
    "DAF - geliefert Grenze\n"
    "DES - geliefert ab Schiff\n"
    "DEQ - geliefert ab Kai\n"
    "DDU - geliefert unverzollt\n"
    "DDP - geliefert verzollt\n"
    "XXX -andere Lieferbedingungen als vorstehend angegeben";

const char* const kVerfahren =
    "Versendung\n"
    "10000 - Endgültige Versendung (keine Veredelung)\n"
    "Eingang\n"
    "40000 - Endgültiger Eingang (keine Veredelung)\n"
    "\n"
    "Die vollständige Liste der Verfahrenscodes veröffentlicht das Statistische Bundesamt.";

} // namespace

// The tree and the text pages are created without a parent; addTab hands them to the tab widget,
// which then deletes them with the dialog.
TFrm_InfoBox::TFrm_InfoBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_InfoBox"));
    setWindowTitle(QStringLiteral("Info-Box"));
    auto* layout = new QVBoxLayout(this);
    NB = new QTabWidget(this);
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Beschreibung")});
    QTreeWidgetItem* group = nullptr;
    for (const auto& g : kGeschaeftsart) {
        const QStringList cols{QString::fromUtf8(g[0]), QString::fromUtf8(g[1])};
        // The length of the code decides the level: "1" opens a new top-level group, and "11" and
        // "12" become its children. The table must keep each group ahead of its codes, since a
        // two-digit code at the very start would find group still null.
        if (qstrlen(g[0]) == 1)
            group = new QTreeWidgetItem(tree, cols);
        else
            new QTreeWidgetItem(group, cols);
    }
    tree->expandAll();
    NB->addTab(tree, QStringLiteral("Geschaeftsart"));
    // These pages follow the tree, which gives them the indexes 1 and 2 that ShowInfoBox takes.
    for (const auto& [text, title] : {std::pair{kLieferbedingungen, "Lieferbedingungen"}, std::pair{kVerfahren, "Verfahrenscode"}}) {
        auto* page = new QPlainTextEdit(QString::fromUtf8(text));
        page->setReadOnly(true);
        NB->addTab(page, QString::fromUtf8(title));
    }
    layout->addWidget(NB);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(520, 420);
}

void ShowInfoBox(int page, QWidget* parent)
{
    TFrm_InfoBox box(parent);
    // An index without a tab is ignored by Qt, so the box then opens on its first page.
    box.NB->setCurrentIndex(page);
    box.exec();
}

} // namespace kh::khintrastat
