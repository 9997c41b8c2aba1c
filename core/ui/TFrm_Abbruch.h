#pragma once
// The progress window "Bearbeitung läuft...": the one window the program
// shows while a long statement, procedure or loop runs in the UI thread. It
// is fed by the database layer's progress callback and stops the running
// statement through its abort callback when the user presses "Abbruch"; the
// statement then fails with error 9001 in the caller.
//
// While it is shown it is the only window that takes input, so nobody can
// start a second statement on the busy connection. Runs use AbbruchLauf,
// which hides the window on every way out of the run:
//
//   AbbruchLauf lauf(QStringLiteral("Statistik"), QStringLiteral("Umsätze werden gelesen"));
//   query.Open();                                  // cancellable, fails with 9001
//   for (int i = 0; i < n; ++i)
//       if (lauf.Schritt(100 * i / n)) break;      // loops ask themselves

#include <QDialog>
#include <QString>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kh {

class TFrm_Abbruch : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Abbruch(QWidget* parent = nullptr);
    ~TFrm_Abbruch() override;

    QLabel* Lb_Abbruch = nullptr;   // the message
    QLabel* Lb_Abbruch1 = nullptr;  // the percentage
    QProgressBar* PB_Abbruch = nullptr;
    QLabel* Animate = nullptr;      // shows that the program is busy
    QLabel* Lb_Progress = nullptr;  // free text under the bar
    QPushButton* SB_Abbruch = nullptr;

    // The cancel request of the current run.
    bool Abbruch = false;

    // Start of a run: clears the cancel request and the percentage and
    // registers both callbacks with the database layer.
    void FormActivate();
    // Progress of the run in percent (-1: unknown, the bar shows that it is
    // busy). Repaints only when the value changed; always lets the window
    // take its input (the cancel button). Answers 0.
    int MyCallbackFunction(int percent);
    // 1 while the cancel request is set.
    int MySQLAbortFunc() const { return Abbruch ? 1 : 0; }
    void SB_AbbruchClick();
    // Hides the window and removes both callbacks.
    void Verbergen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void stopRun();
    int m_position = 0; // bar position, -1 while busy
};

// The program's progress window (null before start-up created it).
extern TFrm_Abbruch* Frm_Abbruch;

// Shows the progress window with caption, message and free text. When it is
// shown already (a run inside a run) only the texts change.
void ShowAbbruch(const QString& caption, const QString& message, const QString& freeText);
// Hides the progress window and removes both callbacks, so that later
// statements run to their end.
void HideAbbruch();
int MyCallbackFunction(int percent, qint64 context = 0);
int MySQLAbortFunc();

// One run under the progress window: shows it (or only changes its texts
// inside an outer run) and hides it when the run ends, whichever way.
class AbbruchLauf
{
public:
    AbbruchLauf(const QString& caption, const QString& message, const QString& freeText = QString());
    ~AbbruchLauf();
    AbbruchLauf(const AbbruchLauf&) = delete;
    AbbruchLauf& operator=(const AbbruchLauf&) = delete;

    // A step of a loop: sets the bar and lets the window take its input;
    // true when the user asked to stop.
    bool Schritt(int percent);
    bool Abgebrochen() const;
    // Sets the free text line.
    void Text(const QString& freeText);

private:
    bool m_outer = false;
};

} // namespace kh
