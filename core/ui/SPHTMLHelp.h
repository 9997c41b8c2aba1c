#pragma once
// The help viewer of the program. The help is a set of HTML pages in one
// folder, HELP/KISTENHOF2000/: index.html is the table of contents, and each
// help context has a page named after its number (10006.html). The viewer
// shows them in one browser window that belongs to the window active at the
// request, so it can be used beside a modal dialog. Pages are only ever read
// from inside the set; a missing set makes every request do nothing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBrowser>

#include <functional>

class QUrl;
class QWidget;

namespace kh {

class TSPHelpViewer : public QObject
{
    Q_OBJECT
public:
    explicit TSPHelpViewer(QObject* parent = nullptr);
    ~TSPHelpViewer() override;

    // ---- what the viewer answers --------------------------------------------------
    QString GetViewerName() const { return QStringLiteral("HtmlHelp"); }
    // Keywords, topics and contexts are all understood (1).
    int UnderstandsKeyword(const QString& keyword) const;
    QStringList GetHelpStrings(const QString& keyword) const;
    bool CanShowTableOfContents() const { return true; }

    // ---- requests -----------------------------------------------------------------
    void ShowTableOfContents();
    // The contents with the first place of the word selected.
    void ShowHelp(const QString& keyword);
    // A page of the set by its name, "::/<page>" or "<page>"; names that
    // would leave the set are refused.
    void DisplayTopic(const QString& topic);
    // The page of a context number; the contents when the set has none.
    void DisplayHelpByContext(int context, const QString& fileName = QString());
    // Closes the help window.
    void SoftShutDown();
    void ShutDown();

    // ---- help files ---------------------------------------------------------------
    // The help manager's help file; used when a request names none.
    QString HelpFile;
    // The application's help file (the contents page of the set), used when
    // neither the request nor HelpFile names one.
    std::function<QString()> applicationHelpFile;

    // The help window while it exists.
    QTextBrowser* browser() const { return m_browser; }

private:
    // The contents page to use, empty when it does not exist.
    QString helpFile(const QString& given) const;
    // The file of a page name inside the set of contents, empty when the
    // name leaves the set or the page does not exist.
    static QString pageInSet(const QString& contents, const QString& name);
    void show(const QString& page, const QString& contents, const QString& findText = QString());
    void openLink(const QUrl& url);
    QWidget* owner() const;

    QPointer<QTextBrowser> m_browser;
    QString m_root; // canonical folder of the set shown
};

// The viewer of the program, created on first use.
TSPHelpViewer& helpViewer();

} // namespace kh
