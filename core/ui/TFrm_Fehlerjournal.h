#pragma once
// "Fehlerjournal": the tenant's LOG/ERROR.LOG as editable text, to print,
// save as a copy, erase or mail to the maker's support. What the window
// changed is written back when it closes; the file work is in
// core/app/Fehlerjournal.

#include "core/app/Fehlerjournal.h"
#include "core/ui/TFrm_Standard.h"

#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace kh::report { class Report; }

namespace kh {

// The print layout of the journal: A4 landscape, 6.35 mm margins, the header
// "Fehlerprotokoll  KISTENHOF 2000" with the print date, and one memo that
// holds the text and grows over as many pages as it needs. The report is
// set to the screen.
void fehlerjournalReport(report::Report& report, const QString& text);

class TFrm_Fehlerjournal : public TFrm_Standard
{
    Q_OBJECT
public:
    // logDirectory: the tenant's LOG directory.
    explicit TFrm_Fehlerjournal(const QString& logDirectory, QWidget* parent = nullptr);

    QPushButton* BB_Drucken = nullptr;
    QPushButton* Bt_Save = nullptr;
    QPushButton* BB_Erase = nullptr;
    QPushButton* BB_MAIL = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Where "Journal Speichern" writes; empty: nothing is saved. The program
    // asks with a save dialog.
    std::function<QString()> speichernUnter;

    const QString& journalPfad() const { return m_journal.path(); }

    void FormActivate() override;
    void FormClose() override;
    void BB_DruckenClick();
    void Bt_SaveClick();
    void BB_EraseClick();
    void BB_MAILClick();

private:
    QString m_logVerzeichnis;
    Fehlerjournal m_journal;
    bool m_geladen = false;
};

} // namespace kh
