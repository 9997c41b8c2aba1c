#pragma once
// The parts both hand-over windows (KHGDI's form and KHFIBU's wizard) build
// alike: the remembered check boxes and edits with their range panels, the
// three log tabs, the run with the program's questions and messages, and a
// run step under the progress window.

#include "accounting/common/handover/HandoverForm.h"
#include "accounting/common/handover/HandoverRun.h"

#include "core/base/FormStorage.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TDM_DB;

namespace kh::fibu {

class TDMFIBU;

// The check boxes and edits of the settings, by their names, each change
// written at once into the form storage when the control is remembered.
class HandoverControls
{
public:
    HandoverControls(QList<BoxDefault> boxes, QStringList texts) : m_boxes(std::move(boxes)), m_texts(std::move(texts)) {}

    kh::FormStorage storage;
    QMap<QString, QCheckBox*> boxes;
    QMap<QString, QLineEdit*> edits;

    QCheckBox* box(const char* name, const QString& text, bool checked, QWidget* parent);
    // An edit with its design value; the number edits ("Ed_...") take digits only.
    QLineEdit* edit(const QString& name, QWidget* parent);
    // The panel of one kind: its check box, its "Alles exportieren" box and
    // the six range edits (number, address, date; from and to).
    struct Kind
    {
        const char* title;
        const char* kindBox;
        const char* kindText;
        const char* allBox;
        const char* suffix;        // "EK", "VK", "ZA"
        const char* vonDatum;      // the from-date edit's name
        const char* adresse;       // the address label's word
    };
    QGroupBox* kindPanel(const Kind& kind, QWidget* parent);

    // The stored values over the design values.
    void restore();
    // The settings of a run from the controls.
    HandoverSettings settings(bool zahlungen, bool bruttoGleichNetto, const QString& verzeichnis) const;

private:
    void remember(QObject* control);

    QList<BoxDefault> m_boxes;
    QStringList m_texts;
    bool m_restoring = false;
};

// The tabs "Ablaufprotokoll", "Übergabeprotokoll" and "GDIFIBU2.STD" with
// their memos and buttons; "Parameter lesen"/"Parameter speichern" (the
// Romania settings ROM_PARA.INI of the program directory) are hidden and
// wired.
struct HandoverLogs
{
    QTabWidget* tabs = nullptr;
    QPlainTextEdit *MEMO_START = nullptr, *ProtokollMemo = nullptr, *GDIMemo = nullptr;
    QPushButton *BB_ProtDrucken = nullptr, *BB_ProtSave = nullptr, *SB_RO_LESEN = nullptr, *SB_RO_SAVE = nullptr,
                *BB_SSLesen = nullptr, *BB_SSDrucken = nullptr, *BB_Ergebnisse = nullptr;
    void build(QWidget* parent, const QString& programDir);
    // The run's two logs into the memos.
    void show(const HandoverRun& run);
    // Romania: the sales lines of ROM_PARA.INI into the run log, or the message what is missing.
    void romParameter(TDMFIBU* dm, const QString& programDir);
};

// The transfer protocol as a text file (Windows-1252, CR LF); throws when it cannot be written.
void protokollSpeichern(const QString& file, const QString& text);

// The hand-over run of the logged-in user, asking and telling through the program's message boxes.
std::unique_ptr<HandoverRun> handoverRun(TDM_DB& dm, TDMFIBU& fibu, HandoverProgram program);

// A step of the run under the program's progress window (when the program
// has one), its errors reported with the tag.
void underProgress(HandoverRun& run, const QString& tag, const std::function<void()>& step);

} // namespace kh::fibu
