#include "core/ui/SPHTMLHelp.h"

#include "core/ui/UiServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>

namespace kh {

namespace {

// The canonical folder of the set whose contents page is given.
QString setRoot(const QString& contents)
{
    return QFileInfo(contents).absoluteDir().canonicalPath();
}

// The canonical file of path when it is a file inside the set, else empty.
// Canonical paths also catch links that leave the set through "..".
QString fileInSet(const QString& root, const QString& path)
{
    if (root.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    const QString canonical = info.canonicalFilePath();
    return canonical.startsWith(root + QLatin1Char('/')) ? canonical : QString();
}

} // namespace

TSPHelpViewer::TSPHelpViewer(QObject* parent)
    : QObject(parent)
{
}

TSPHelpViewer::~TSPHelpViewer()
{
    ShutDown();
}

int TSPHelpViewer::UnderstandsKeyword(const QString&) const
{
    return 1;
}

QStringList TSPHelpViewer::GetHelpStrings(const QString& keyword) const
{
    return {GetViewerName() + QStringLiteral(": ") + keyword};
}

QString TSPHelpViewer::helpFile(const QString& given) const
{
    QString file = given;
    if (file.isEmpty())
        file = HelpFile;
    if (file.isEmpty() && applicationHelpFile)
        file = applicationHelpFile();
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

QString TSPHelpViewer::pageInSet(const QString& contents, const QString& name)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative.startsWith(QLatin1String("::")))
        relative = relative.mid(2);
    if (relative.startsWith(QLatin1Char('/')))
        relative = relative.mid(1);
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return QString();
    const QString root = setRoot(contents);
    return fileInSet(root, QDir::cleanPath(root + QLatin1Char('/') + relative));
}

void TSPHelpViewer::ShowTableOfContents()
{
    const QString file = helpFile(QString());
    if (!file.isEmpty())
        show(file, file);
}

void TSPHelpViewer::ShowHelp(const QString& keyword)
{
    const QString file = helpFile(QString());
    if (!file.isEmpty())
        show(file, file, keyword.trimmed());
}

void TSPHelpViewer::DisplayTopic(const QString& topic)
{
    const QString file = helpFile(QString());
    if (file.isEmpty())
        return;
    QString name = topic.trimmed();
    const int hash = name.indexOf(QLatin1Char('#'));
    const QString fragment = hash >= 0 ? name.mid(hash + 1) : QString();
    if (hash >= 0)
        name.truncate(hash);
    const QString page = pageInSet(file, name);
    if (page.isEmpty())
        return;
    show(page, file);
    if (!fragment.isEmpty() && m_browser)
        m_browser->scrollToAnchor(fragment);
}

void TSPHelpViewer::DisplayHelpByContext(int context, const QString& fileName)
{
    const QString file = helpFile(fileName);
    if (file.isEmpty())
        return;
    const QString page = pageInSet(file, QString::number(context) + QStringLiteral(".html"));
    show(page.isEmpty() ? file : page, file);
}

void TSPHelpViewer::SoftShutDown()
{
    if (m_browser)
        m_browser->close();
}

void TSPHelpViewer::ShutDown()
{
    SoftShutDown();
    delete m_browser.data();
}

QWidget* TSPHelpViewer::owner() const
{
    // A modal window blocks every window that is not its own: the help must
    // belong to the modal window in front, or it would open behind it, out of
    // reach. The active window is not enough: while a message box closes, or
    // when the help window itself is active, it is not the one that asked.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && (!m_browser || modal != m_browser.data()))
        return modal;
    QWidget* active = QApplication::activeWindow();
    if (m_browser && active == m_browser.data())
        return m_browser->parentWidget();
    if (!active)
        active = applicationMainWindow();
    return active;
}

void TSPHelpViewer::show(const QString& page, const QString& contents, const QString& findText)
{
    QWidget* newOwner = owner();
    if (!m_browser) {
        m_browser = new QTextBrowser(newOwner);
        m_browser->setObjectName(QStringLiteral("HelpViewer"));
        m_browser->setWindowFlags(Qt::Window);
        m_browser->setOpenLinks(false);
        m_browser->resize(760, 560);
        connect(m_browser, &QTextBrowser::anchorClicked, this, &TSPHelpViewer::openLink);
    } else if (m_browser->parentWidget() != newOwner) {
        // The window follows the window that asked, so that it stays usable
        // beside that window even when it is modal.
        m_browser->setParent(newOwner, Qt::Window);
    }
    m_root = setRoot(contents);
    m_browser->setSource(QUrl::fromLocalFile(page));
    const QString title = m_browser->documentTitle();
    m_browser->setWindowTitle(title.isEmpty() ? QStringLiteral("Hilfe") : title);
    if (!findText.isEmpty()) {
        m_browser->moveCursor(QTextCursor::Start);
        m_browser->find(findText);
    }
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

void TSPHelpViewer::openLink(const QUrl& url)
{
    if (!m_browser)
        return;
    if (!url.scheme().isEmpty() && url.scheme() != QLatin1String("file"))
        return;
    if (url.path().isEmpty()) {
        if (url.hasFragment())
            m_browser->scrollToAnchor(url.fragment());
        return;
    }
    const QUrl target = m_browser->source().resolved(url);
    const QString page = fileInSet(m_root, target.toLocalFile());
    if (page.isEmpty())
        return;
    m_browser->setSource(QUrl::fromLocalFile(page));
    if (url.hasFragment())
        m_browser->scrollToAnchor(url.fragment());
}

TSPHelpViewer& helpViewer()
{
    static QPointer<TSPHelpViewer> viewer;
    if (!viewer)
        viewer = new TSPHelpViewer(qApp);
    return *viewer;
}

} // namespace kh
