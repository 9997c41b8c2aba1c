/*
 * Shows text in a simple editor window and hands it back, saves it or only displays it. The free
 * functions at the end each create a window, fill it, run it modally and then read Uebernommen to
 * decide whether the edited text counts. Loading and saving go through ladeTextdatei and
 * speichereTextdatei, which agree on the encoding: ANSI, or UTF-8 with a byte order mark.
 */
#include "core/ui/TFrm_SQL.h"

#include "core/app/TDM_DB.h"
#include "core/base/Codepage.h"
#include "core/db/DataSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

namespace kh {

namespace {

const QString kFilter = QStringLiteral("SQL-Dateien (*.SQL);;Text-Dateien (*.TXT);;Alle (*.*)");

QString linesText(const QStringList& zeilen)
{
    return zeilen.join(QLatin1Char('\n'));
}

QString sqlDirectory()
{
    return DM_DB ? DM_DB->SQLVerzeichnis : QString();
}

} // namespace

// A leading UTF-8 byte order mark decides the encoding; it is cut off, and files without it are
// read as ANSI. Line ends become plain \n. A file that cannot be opened gives a null string, which
// looks to the caller like an empty file.
QString ladeTextdatei(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : fromAnsi(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

bool speichereTextdatei(const QString& path, const QString& text)
{
    QString crlf = text;
    // Going through \n first keeps existing \r\n pairs from being doubled: "a\r\nb\nc" becomes
    // "a\nb\nc" and then "a\r\nb\r\nc". Replacing \n directly would turn the first line end into
    // \r\r\n.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QByteArray bytes = toAnsi(crlf);
    // Converting back shows whether the ANSI code page could hold every character. If one was
    // lost, the text is written as UTF-8 with the mark that ladeTextdatei looks for.
    if (fromAnsi(bytes) != crlf)
        bytes = QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only in commit. After a write
    // error commit returns false and the old file is still there unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

TFrm_SQL::TFrm_SQL(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_SQL"));
    setWindowTitle(QStringLiteral("SQL-Script"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    Memo->setFont(fixed);
    DBMemo = new QPlainTextEdit(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->setReadOnly(true);
    DBMemo->hide();
    // The read-only memo gets the keys while it has the focus, so the dialog has to watch it to
    // see Enter.
    DBMemo->installEventFilter(this);

    SB_Speichern = new QPushButton(QStringLiteral("Speichern"), this);
    SB_Laden = new QPushButton(QStringLiteral("Laden"), this);
    SB_Uebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    SB_Schliessen = new QPushButton(QStringLiteral("schließen"), this);
    SB_Speichern->setObjectName(QStringLiteral("SB_Speichern"));
    SB_Laden->setObjectName(QStringLiteral("SB_Laden"));
    SB_Uebernehmen->setObjectName(QStringLiteral("SB_Uebernehmen"));
    SB_Schliessen->setObjectName(QStringLiteral("SB_Schliessen"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SB_Speichern, SB_Laden, SB_Uebernehmen, SB_Schliessen}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    connect(SB_Speichern, &QPushButton::clicked, this, [this] { SpeichernClick(); });
    connect(SB_Laden, &QPushButton::clicked, this, [this] { LadenClick(); });
    connect(SB_Uebernehmen, &QPushButton::clicked, this, [this] { UebernehmenClick(); });
    connect(SB_Schliessen, &QPushButton::clicked, this, [this] { SchliessenClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo, 1);
    layout->addWidget(DBMemo, 1);
    layout->addLayout(buttons);
    resize(640, 480);
    if (const QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    Verzeichnis = sqlDirectory();
}

// Swaps the editor for the read-only memo and leaves only the close button usable. The focus goes
// to the memo because the event filter reacts to Enter only there.
void TFrm_SQL::zeigeDBMemo(const QString& text)
{
    Memo->hide();
    DBMemo->show();
    DBMemo->setPlainText(text);
    SB_Speichern->setEnabled(false);
    SB_Laden->setEnabled(false);
    SB_Uebernehmen->setEnabled(false);
    DBMemo->setFocus();
}

// Returns an empty string when the user cancels, which both callers test. A name typed without an
// extension gets the suffix: "abc" becomes "abc.SQL". The current file name is suggested only for
// saving.
QString TFrm_SQL::chooseFile(bool save)
{
    QFileDialog dialog(this, save ? QStringLiteral("Speichern") : QStringLiteral("Laden"), Verzeichnis, kFilter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("SQL"));
    if (save && !Dateiname.isEmpty())
        dialog.selectFile(Dateiname);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TFrm_SQL::SpeichernClick()
{
    const QString path = chooseFile(true);
    if (!path.isEmpty())
        speichereTextdatei(path, Memo->toPlainText());
}

void TFrm_SQL::LadenClick()
{
    const QString path = chooseFile(false);
    if (!path.isEmpty())
        Memo->setPlainText(ladeTextdatei(path));
}

// Uebernommen is what the calling functions read after exec; they do not look at the dialog
// result.
void TFrm_SQL::UebernehmenClick()
{
    Uebernommen = true;
    accept();
}

void TFrm_SQL::SchliessenClick()
{
    Uebernommen = false;
    reject();
}

bool TFrm_SQL::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBMemo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            reject();
            // True stops the event here, so the memo does not handle the key as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void GetSQLScript(const QStringList& zeilen, const QString& name, QString& result)
{
    TFrm_SQL window(QApplication::activeWindow());
    window.setWindowTitle(QStringLiteral("SQL -[") + name + QLatin1Char(']'));
    window.Dateiname = name;
    window.Memo->setPlainText(linesText(zeilen));
    window.exec();
    // The result is assigned in either case: the edited text after "Übernehmen", otherwise the
    // original lines joined by \n.
    result = window.Uebernommen ? window.Memo->toPlainText() : linesText(zeilen);
}

// The text can be edited, but nothing is read from the window afterwards, so changes are dropped.
void GetInfoText(const QStringList& zeilen)
{
    TFrm_SQL window(QApplication::activeWindow());
    window.setWindowTitle(QStringLiteral("Info"));
    window.Memo->setPlainText(linesText(zeilen));
    window.exec();
}

// A missing file opens as an empty editor and is created when the text is taken over. True means
// that the user took the text over and that it was written; closing the window and a failed write
// both give false.
bool ZeigeTextDatei(const QString& path)
{
    TFrm_SQL window(QApplication::activeWindow());
    window.setWindowTitle(QFileInfo(path).fileName());
    window.Verzeichnis = QFileInfo(path).absolutePath();
    window.Dateiname = QFileInfo(path).fileName();
    window.Memo->setPlainText(QFileInfo::exists(path) ? ladeTextdatei(path) : QString());
    window.exec();
    return window.Uebernommen && speichereTextdatei(path, window.Memo->toPlainText());
}

// Copies the field's text into the window before it opens and writes nothing back to the dataset.
void GetMemoInfo(kh::db::DataSet& quelle, const QString& feld)
{
    TFrm_SQL window(QApplication::activeWindow());
    window.setWindowTitle(QStringLiteral("Info"));
    window.zeigeDBMemo(quelle.FieldByName(feld).asString());
    window.exec();
}

} // namespace kh
