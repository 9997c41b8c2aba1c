/*
 * Builds the controls and log pages of a hand-over window and prepares the run behind them.
 * HandoverControls keeps its fields by object name: restore() fills them from storage, remember()
 * writes later changes back, and settings() turns their state into the settings of a run. The
 * controls have to be created before restore(), which skips names it cannot find. handoverRun()
 * connects a run's messages and questions to the program's dialogs, underProgress() carries out a
 * step of it, and HandoverLogs shows the two protocols it leaves.
 */
#include "accounting/common/ui/HandoverWindow.h"

#include "accounting/common/handover/TDMFIBU.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/Codepage.h"
#include "core/base/RecordLayout.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh::fibu {

QCheckBox* HandoverControls::box(const char* name, const QString& text, bool checked, QWidget* parent)
{
    auto* cb = new QCheckBox(text, parent);
    cb->setObjectName(QString::fromLatin1(name));
    // The start value is set before toggled is connected, so it is not written to storage as if
    // the user had chosen it. The connection ends with the box, but it uses this, so the
    // HandoverControls object has to live as long as its boxes.
    cb->setChecked(checked);
    boxes.insert(cb->objectName(), cb);
    QObject::connect(cb, &QCheckBox::toggled, cb, [this, cb] { remember(cb); });
    return cb;
}

QLineEdit* HandoverControls::edit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(designText(name), parent);
    e->setObjectName(name);
    // Number fields are known by the prefix "Ed_" and take digits only; the pattern also admits an
    // empty field. Date fields have other names and stay free text.
    if (name.startsWith(QLatin1String("Ed_"))) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        // Room for the longest number of a range ("9999999999").
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("99999999999")) + 12);
    }
    edits.insert(name, e);
    QObject::connect(e, &QLineEdit::textChanged, e, [this, e] { remember(e); });
    return e;
}

QGroupBox* HandoverControls::kindPanel(const Kind& k, QWidget* parent)
{
    auto* gb = new QGroupBox(QString::fromUtf8(k.title), parent);
    auto* g = new QGridLayout(gb);
    // Each kind starts switched on except the one whose box is CB_Za.
    QCheckBox* kind = box(k.kindBox, QString::fromUtf8(k.kindText), QString::fromLatin1(k.kindBox) != QLatin1String("CB_Za"), gb);
    QCheckBox* all = box(k.allBox, QStringLiteral("Alles exportieren"), false, gb);
    g->addWidget(kind, 0, 0, 1, 2);
    g->addWidget(all, 0, 2, 1, 2);
    const QString suffix = QString::fromLatin1(k.suffix);
    const QString adresse = QString::fromUtf8(k.adresse);
    // The order is fixed: the labels below and the "Alles exportieren" handler use the same
    // positions 0 to 5. The name of the start date comes complete from the kind, the others are
    // built from the suffix.
    const QStringList names{"Ed_VonBeleg" + suffix, "Ed_BisBeleg" + suffix, "Ed_VonAdresse" + suffix,
                            "Ed_BisAdresse" + suffix, QString::fromLatin1(k.vonDatum), "DE_BisDatum" + suffix};
    const QStringList labels{"von Beleg", "bis Beleg", "von " + adresse, "bis " + adresse, "von Datum", "bis Datum"};
    // Two pairs of label and field share a row: i = 0 goes to row 1, columns 0 and 1, and i = 5 to
    // row 3, columns 2 and 3. Row 0 holds the check boxes.
    for (int i = 0; i < names.size(); ++i) {
        g->addWidget(new QLabel(labels[i], gb), 1 + i / 2, (i % 2) * 2);
        g->addWidget(edit(names[i], gb), 1 + i / 2, (i % 2) * 2 + 1);
    }
    QObject::connect(kind, &QCheckBox::toggled, all, &QWidget::setVisible);
    // Ticking fills in the full range as of the current day; unticking leaves the values standing.
    // The names are captured by value because the list ends with kindPanel(). setText fires
    // textChanged, so the filled-in values pass through remember() like typed ones.
    QObject::connect(all, &QCheckBox::toggled, all, [this, names](bool on) {
        if (!on)
            return;
        const KindRange r = fullRange(QDate::currentDate());
        edits.value(names[0])->setText(r.vonBeleg);
        edits.value(names[1])->setText(r.bisBeleg);
        edits.value(names[2])->setText(r.vonAdresse);
        edits.value(names[3])->setText(r.bisAdresse);
        edits.value(names[4])->setText(r.vonDatum.toString(QStringLiteral("dd.MM.yyyy")));
        edits.value(names[5])->setText(r.bisDatum.toString(QStringLiteral("dd.MM.yyyy")));
    });
    return gb;
}

void HandoverControls::restore()
{
    // setChecked and setText send their signals at once. Without this flag remember() would write
    // back each value that was just read.
    m_restoring = true;
    // Boxes come before texts: a restored "Alles exportieren" fills its range when it becomes
    // ticked, and the stored texts then replace that range. A control without a stored value keeps
    // the one it has.
    for (const BoxDefault& b : m_boxes)
        if (const auto v = storage.readBool(QString::fromLatin1(b.name), QStringLiteral("Checked")))
            if (QCheckBox* cb = boxes.value(QString::fromLatin1(b.name)))
                cb->setChecked(*v);
    for (const QString& t : m_texts)
        if (const auto v = storage.readString(t, QStringLiteral("Text")))
            if (QLineEdit* e = edits.value(t))
                e->setText(*v);
    m_restoring = false;
}

// Only controls listed in m_boxes or m_texts are stored, others are ignored. With an empty storage
// path nothing is written at all.
void HandoverControls::remember(QObject* control)
{
    if (m_restoring || storage.path().isEmpty())
        return;
    const QString name = control->objectName();
    if (auto* cb = qobject_cast<QCheckBox*>(control)) {
        for (const BoxDefault& b : m_boxes)
            if (name == QLatin1String(b.name))
                storage.writeBool(name, QStringLiteral("Checked"), cb->isChecked());
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        if (m_texts.contains(name))
            storage.writeString(name, QStringLiteral("Text"), e->text());
    }
}

HandoverSettings HandoverControls::settings(bool zahlungen, bool bruttoGleichNetto, const QString& verzeichnis) const
{
    // Each name that formSettings asks for has to belong to a created control, since value() gives
    // a null pointer for an unknown name and it is used without a check.
    auto t = [this](const char* n) { return edits.value(QString::fromLatin1(n))->text(); };
    auto on = [this](const char* n) { return boxes.value(QString::fromLatin1(n))->isChecked(); };
    return formSettings(t, on, zahlungen, bruttoGleichNetto, verzeichnis);
}

void HandoverLogs::build(QWidget* parent, const QString& programDir)
{
    auto knopf = [](const char* name, const QString& text, QWidget* p) {
        auto* b = new QPushButton(text, p);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter in a dialog from pressing one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    tabs = new QTabWidget(parent);
    MEMO_START = new QPlainTextEdit(tabs);
    MEMO_START->setObjectName(QStringLiteral("MEMO_START"));
    MEMO_START->setReadOnly(true);
    tabs->addTab(MEMO_START, QStringLiteral("Ablaufprotokoll"));
    auto* protPage = new QWidget(tabs);
    auto* ppl = new QVBoxLayout(protPage);
    ProtokollMemo = new QPlainTextEdit(protPage);
    ProtokollMemo->setObjectName(QStringLiteral("ProtokollMemo"));
    ppl->addWidget(ProtokollMemo);
    BB_ProtDrucken = knopf("BB_ProtDrucken", QStringLiteral("Drucken"), protPage);
    BB_ProtSave = knopf("BB_ProtSave", QStringLiteral("Speichern"), protPage);
    ppl->addWidget(BB_ProtDrucken);
    ppl->addWidget(BB_ProtSave);
    tabs->addTab(protPage, QStringLiteral("Übergabeprotokoll"));
    auto* filePage = new QWidget(tabs);
    auto* fpl = new QVBoxLayout(filePage);
    GDIMemo = new QPlainTextEdit(filePage);
    GDIMemo->setObjectName(QStringLiteral("GDIMemo"));
    fpl->addWidget(GDIMemo);
    SB_RO_LESEN = knopf("SB_RO_LESEN", QStringLiteral("Parameter lesen"), filePage);
    SB_RO_SAVE = knopf("SB_RO_SAVE", QStringLiteral("Parameter speichern"), filePage);
    BB_SSLesen = knopf("BB_SSLesen", QStringLiteral("GDIFIBU2.STD"), filePage);
    BB_SSDrucken = knopf("BB_SSDrucken", QStringLiteral("Drucken"), filePage);
    BB_Ergebnisse = knopf("BB_Ergebnisse", QStringLiteral("Ergebnisse"), filePage);
    for (QPushButton* b : {SB_RO_LESEN, SB_RO_SAVE, BB_SSLesen, BB_SSDrucken, BB_Ergebnisse})
        fpl->addWidget(b);
    SB_RO_LESEN->hide();
    SB_RO_SAVE->hide();
    tabs->addTab(filePage, QStringLiteral("GDIFIBU2.STD"));

    const QString rom = QDir(programDir).filePath(QStringLiteral("ROM_PARA.INI"));
    // The handlers capture the memo and the path instead of this, and the memo is also their
    // context, so they do not depend on the HandoverLogs object and end with the memo.
    QPlainTextEdit* memo = GDIMemo;
    QObject::connect(SB_RO_LESEN, &QPushButton::clicked, memo, [memo, rom] {
        QFile f(rom);
        // If the file cannot be opened, the memo keeps its text.
        if (f.open(QIODevice::ReadOnly))
            memo->setPlainText(kh::fromAnsi(f.readAll()));
    });
    QObject::connect(SB_RO_SAVE, &QPushButton::clicked, memo, [memo, rom] {
        // QSaveFile replaces the old file only at commit(), so a failed write leaves the previous
        // parameters in place. The memo separates lines with a single line feed, which is widened
        // to CR LF before the conversion to ANSI.
        QSaveFile f(rom);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(kh::toAnsi(memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))));
            f.commit();
        }
    });
}

void HandoverLogs::show(const HandoverRun& run)
{
    MEMO_START->setPlainText(run.Ablaufprotokoll.join(QLatin1Char('\n')));
    ProtokollMemo->setPlainText(run.Protokoll.join(QLatin1Char('\n')));
}

void HandoverLogs::romParameter(TDMFIBU* dm, const QString& programDir)
{
    MEMO_START->clear();
    // Without a data module the page is just left empty. If the parameters cannot be read, the
    // text from missing is shown to the user instead.
    if (!dm)
        return;
    QString missing;
    if (dm->RomParameterLesen(programDir, &missing))
        MEMO_START->setPlainText(dm->SH_ROM.join(QLatin1Char('\n')));
    else
        kh::showInformation(missing);
}

void protokollSpeichern(const QString& file, const QString& text)
{
    QSaveFile f(file);
    const kh::LayoutFile lf;
    if (!f.open(QIODevice::WriteOnly))
        throw kh::TaggedError(f.errorString());
    // split keeps empty parts, so blank lines are written too, and a text ending in a line break
    // gives one more empty line.
    for (const QString& l : text.split(QLatin1Char('\n')))
        lf.writeLine(f, l);
    // A failure here is thrown like one on opening, because a full disk may show itself only now.
    // The old file stays as it was until the commit succeeds.
    if (!f.commit())
        throw kh::TaggedError(f.errorString());
}

std::unique_ptr<HandoverRun> handoverRun(TDM_DB& dm, TDMFIBU& fibu, HandoverProgram program)
{
    auto run = std::make_unique<HandoverRun>(
        fibu, HandoverUser{dm.Benutzer.name, dm.Benutzer.fullName, dm.MandantName, dm.CheckUserRecht(2)});
    run->program = program;
    run->hinweis = [](const QString& t) { kh::showInformation(t); };
    run->fehler = [](const QString& t) { kh::showError(t); };
    run->frage = [](const QString& t) { return kh::askYesNo(t); };
    run->frageJaNeinAbbruch = [](const QString& t) {
        // Only Yes counts as consent: No and Cancel both come back as false, and the run cannot
        // tell them apart.
        return kh::prompts().show(kh::PromptKind::Confirmation, {}, t, kh::PromptYes | kh::PromptNo | kh::PromptCancel)
               == kh::PromptYes;
    };
    return run;
}

void underProgress(HandoverRun& run, const QString& tag, const std::function<void()>& step)
{
    // Stays null when the program has no progress window; the callback then drops the reports.
    // Otherwise the object lives to the end of the function and so covers the whole step.
    std::unique_ptr<kh::AbbruchLauf> lauf;
    if (kh::Frm_Abbruch)
        lauf = std::make_unique<kh::AbbruchLauf>(QStringLiteral("FIBU-Übernahme"), QStringLiteral("FIBU - Übergabe"));
    run.fortschritt = [&lauf](int percent, const QString& text) {
        if (lauf) {
            lauf->Text(text);
            lauf->Schritt(percent);
        }
    };
    // The callback has to be in place by now, since the step reports its progress while it runs in
    // here.
    kh::runTagged(tag, step);
    run.fortschritt = {};
}

} // namespace kh::fibu
